#include "platform/render/mesh/rough_block.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace prowl {
namespace {

// A hash of a point and the seed, 0..1. A pure function of the position, so
// the facets of two sides agree on every point they share and the block
// stays closed.
float hash(Vec3 p, std::uint32_t seed) {
  const auto q = [](float v) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 64)));
  };
  std::uint32_t h = seed * 747796405u + 2891336453u;
  for (std::uint32_t v : {q(p.x), q(p.y), q(p.z)}) {
    h ^= v + 0x9e3779b9u + (h << 6) + (h >> 2);
    h *= 2654435761u;
  }
  return static_cast<float>(h >> 8) / static_cast<float>(1u << 24);
}

}  // namespace

MeshData roughBlock(Vec3 centre, Vec3 size, std::uint32_t seed) {
  MeshData m;
  const Vec3 half = size / 2;
  const float depth = std::min({0.6f, 0.18f * size.x, 0.18f * size.y, 0.18f * size.z});
  // Points on a side are pushed in along every axis on whose face they lie:
  // the middle of a side along one, an edge along two, a corner along three.
  const auto carve = [&](Vec3 p) {
    const float d = depth * (0.35f + 0.65f * hash(p, seed));
    Vec3 q = p;
    const float eps = 1e-4f;
    if (std::fabs(std::fabs(p.x) - half.x) < eps) q.x -= std::copysign(d, p.x);
    if (std::fabs(std::fabs(p.y) - half.y) < eps) q.y -= std::copysign(d, p.y);
    if (std::fabs(std::fabs(p.z) - half.z) < eps) q.z -= std::copysign(d, p.z);
    return q;
  };
  struct Side {
    Vec3 normal, u, v;  // u and v span the side
  };
  const std::array<Side, 6> sides{{{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                   {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                   {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
                                   {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                   {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                                   {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}}};
  const auto extent = [&](Vec3 axis) { return std::fabs(dot(axis, half)); };
  for (const Side& s : sides) {
    const float eu = extent(s.u), ev = extent(s.v);
    const int nu = std::clamp(static_cast<int>(std::lround(2 * eu / 1.3f)), 1, 12);
    const int nv = std::clamp(static_cast<int>(std::lround(2 * ev / 1.3f)), 1, 12);
    const Vec3 base = s.normal * extent(s.normal);
    const auto at = [&](int i, int j) {
      const float fu = -eu + 2 * eu * static_cast<float>(i) / static_cast<float>(nu);
      const float fv = -ev + 2 * ev * static_cast<float>(j) / static_cast<float>(nv);
      return carve(base + s.u * fu + s.v * fv);
    };
    for (int i = 0; i < nu; ++i)
      for (int j = 0; j < nv; ++j) {
        const Vec3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
        for (const std::array<Vec3, 3>& t : {std::array<Vec3, 3>{a, b, c}, std::array<Vec3, 3>{a, c, d}}) {
          Vec3 p0 = t[0], p1 = t[1], p2 = t[2];
          if (dot(cross(p1 - p0, p2 - p0), s.normal) < 0) std::swap(p1, p2);
          // Facets differ a little in shade, and the stone runs in faint
          // bands by height.
          const Vec3 mid = (p0 + p1 + p2) / 3;
          const float band = std::sin((mid.y + centre.y) * 2.3f) > 0.4f ? 0.93f : 1.0f;
          const float shade = (0.84f + 0.16f * hash(mid * 3.1f, seed + 1)) * band;
          m.addTriangle(p0 + centre, p1 + centre, p2 + centre, Color{shade, shade, shade * 0.97f, 1});
        }
      }
  }
  return m;
}

}  // namespace prowl
