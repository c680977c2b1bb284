// Where a caster's soft shadow patch lies when there is no shadow map: on
// the terrain under its feet, tilted into the plane of the ground there, so
// a slope neither buries half of it nor leaves it hanging in the air.
#pragma once

#include <optional>

#include "platform/core/math.h"
#include "platform/render/mesh/mesh.h"

namespace prowl {

class TerrainCollider;

struct GroundPatch {
  Vec3 point;     // on the ground, just over it
  Quat rotation;  // up along the ground's normal, forward along the heading
};

// Nothing when the terrain does not reach under `feet` or lies more than a
// metre above them (the caster is underground: a cage down a shaft).
std::optional<GroundPatch> groundPatch(const TerrainCollider& terrain, Vec3 feet, Vec3 heading);

// The patch itself: a disc of radius 1 on y = 0 facing up, darkest in the
// middle and clear at the rim, so its edge melts into the ground.
MeshData shadowPatchMesh();

}  // namespace prowl
