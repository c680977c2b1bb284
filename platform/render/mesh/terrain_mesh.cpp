#include "platform/render/mesh/terrain_mesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/physics/collider.h"

namespace prowl {
namespace {

constexpr float kDegrees = 57.2957795f;

float smoothstep(float from, float to, float v) {
  const float t = std::clamp((v - from) / std::max(to - from, 1e-6f), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

Color blend(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

}  // namespace

Color terrainColor(const TerrainLook& look, Vec3 centre, Vec3 normal, float lowest, float highest) {
  const float slope = std::acos(std::clamp(normal.y, -1.0f, 1.0f)) * kDegrees;
  const float rise = std::clamp((centre.y - lowest) / std::max(highest - lowest, 0.5f), 0.0f, 1.0f);
  Color c = blend(look.lowGrass, look.highGrass, rise);
  c = blend(c, look.earth, smoothstep(look.earthFrom, look.earthAt, slope));
  float sand = 0;
  for (const TerrainWater& w : look.waters) {
    const float out = std::hypot(std::max({w.x0 - centre.x, centre.x - w.x1, 0.0f}),
                                 std::max({w.z0 - centre.z, centre.z - w.z1, 0.0f}));
    const float near = 1 - smoothstep(look.sandReach, look.sandReach + look.sandReachFade, out);
    const float low = 1 - smoothstep(look.sandHeight, look.sandHeight + look.sandFade, centre.y - w.surface);
    sand = std::max(sand, near * low);
  }
  // Sand lies on the gentle shore; a steep bank stays earth or rock.
  c = blend(c, look.sand, sand * (1 - smoothstep(look.earthAt, look.rockFrom, slope)));
  return blend(c, look.rock, smoothstep(look.rockFrom, look.rockAt, slope));
}

MeshData terrainMesh(const TerrainCollider& terrain, const TerrainLook& look) {
  MeshData m;
  const std::vector<float>& h = terrain.sampleHeights();
  // The collider's count, so a terrain whose `samples` was out of bounds is
  // drawn as it is walked on.
  const int n = terrain.samplesUsed();
  const auto side = static_cast<std::size_t>(n);
  if (h.size() < side * side) return m;
  const float cell = terrain.size / static_cast<float>(n - 1);
  const auto point = [&](int ix, int iz) {
    return Vec3{cell * static_cast<float>(ix),
                h[static_cast<std::size_t>(iz) * side + static_cast<std::size_t>(ix)],
                cell * static_cast<float>(iz)};
  };
  // Plain locals: clang 14, which builds the fuzz targets, cannot capture
  // structured bindings.
  const auto range = std::minmax_element(h.begin(), h.end());
  const float lo = *range.first, hi = *range.second;
  const auto face = [&](Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 centre = (a + b + c) / 3;
    const Vec3 normal = cross(b - a, c - a).normalized();
    // A little per-face variation keeps wide plains from looking painted.
    const float noise = std::sin(centre.x * 12.9898f + centre.z * 78.233f) * 43758.5453f;
    const float j = (noise - std::floor(noise)) * 0.06f - 0.03f;
    Color col = terrainColor(look, centre, normal, lo, hi);
    col = {col.r + j, col.g + j, col.b + j, 1};
    m.addTriangle(a, b, c, col);
  };
  m.positions.reserve((side - 1) * (side - 1) * 6);
  for (int iz = 0; iz + 1 < n; ++iz)
    for (int ix = 0; ix + 1 < n; ++ix) {
      const Vec3 a = point(ix, iz), b = point(ix + 1, iz), c = point(ix, iz + 1), d = point(ix + 1, iz + 1);
      // The collider's split, from (x+1, z) to (x, z+1); wound so the
      // normal points up.
      face(a, c, b);
      face(b, c, d);
    }
  return m;
}

}  // namespace prowl
