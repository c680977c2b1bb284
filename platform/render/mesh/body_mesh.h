// The mesh of a four-legged body from its look: rigid low-poly parts, each
// fastened to one bone of the body's skeleton (MeshData::bones), laid out
// at rest; the coat (stripes, patches, spots, wool) is painted face by face.
// A far version of the same body keeps its outline (torso, legs, neck, head,
// horns, trunk, tail) in fewer, larger faces, for bodies a few dozen pixels
// tall, where the near version's small parts cost vertex work nobody sees;
// an outline (torso, straight legs, neck, head) stands for a body a few
// pixels tall.
#pragma once

#include "platform/anim/body_look.h"
#include "platform/render/mesh/mesh.h"

namespace prowl {

enum class BodyDetail { Near, Far, Outline };

MeshData bodyMesh(const BodyLook& look, BodyDetail detail = BodyDetail::Near);

}  // namespace prowl
