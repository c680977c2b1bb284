// The mesh of a four-legged body from its look: rigid low-poly parts, each
// fastened to one bone of the body's skeleton (MeshData::bones), laid out
// at rest; the coat (stripes, patches, spots, wool) is painted face by face.
#pragma once

#include "platform/anim/body_look.h"
#include "platform/render/mesh/mesh.h"

namespace prowl {

MeshData bodyMesh(const BodyLook& look);

}  // namespace prowl
