// The terrain's drawn surface, coloured so the ground reads as a place
// without textures: grass on the flats (darker in the hollows, drier on the
// rises), bare earth on slopes, rock on steep faces and sand along the
// water's edge.
#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/render/mesh/mesh.h"

namespace prowl {

class TerrainCollider;

// A body of water over the terrain, in the terrain's own frame: its
// rectangle and its surface's height.
struct TerrainWater {
  float x0, z0, x1, z1;
  float surface;
};

struct TerrainLook {
  // The ground near these and just above their surface is sand.
  std::vector<TerrainWater> waters;
  Color lowGrass{0.28f, 0.45f, 0.16f, 1};
  Color highGrass{0.55f, 0.57f, 0.26f, 1};
  Color earth{0.50f, 0.37f, 0.22f, 1};
  Color rock{0.47f, 0.46f, 0.44f, 1};
  Color sand{0.80f, 0.72f, 0.50f, 1};
  // Slopes in degrees: earth from the first, fully at the second; rock
  // likewise.
  float earthFrom = 4, earthAt = 12;
  float rockFrom = 22, rockAt = 32;
  // Metres over the water that are sand, then a band that fades to grass;
  // and metres out from the water's rectangle that are, fading likewise.
  float sandHeight = 0.5f, sandFade = 0.6f;
  float sandReach = 2, sandReachFade = 3;
};

// The surface in the terrain object's own frame (corner at the origin,
// extending along +x and +z), one vertex row per sample row and every cell
// split along the same diagonal as the collider, so what is drawn is exactly
// the ground that the bodies stand on.
MeshData terrainMesh(const TerrainCollider& terrain, const TerrainLook& look = {});

// The colour of `look` for a face centred on `centre` (terrain frame) with
// unit normal `normal`, on a terrain from `lowest` to `highest`, before the
// per-face variation.
Color terrainColor(const TerrainLook& look, Vec3 centre, Vec3 normal, float lowest, float highest);

}  // namespace prowl
