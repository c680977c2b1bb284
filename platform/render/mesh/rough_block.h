// A box drawn as a chipped, faceted block: each side broken into facets a
// metre or so across, pushed inwards by differing depths, its edges and
// corners knocked off, every facet a slightly different shade. Rock faces,
// cave walls and ledges read as stone this way without a texture. The block
// stays inside its box, so what is drawn never pokes out of its collider.
#pragma once

#include <cstdint>

#include "platform/core/math.h"
#include "platform/render/mesh/mesh.h"

namespace prowl {

// White and greys, so the material's colour shows as it is on the lit faces.
MeshData roughBlock(Vec3 centre, Vec3 size, std::uint32_t seed);

}  // namespace prowl
