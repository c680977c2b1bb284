/*
 * Places and builds the soft disc drawn under a caster. groundPatch samples the terrain around the
 * feet to get a slope, then returns a point and a rotation lying in that plane. shadowPatchMesh
 * builds the unit disc, with its darkness stored as vertex alpha.
 */
#include "platform/render/mesh/ground_patch.h"

#include <cmath>
#include <iterator>
#include <utility>

#include "platform/physics/collider.h"

namespace prowl {
namespace {

// The patch spans about this much ground; its plane is the average slope
// over it, which on a rounded crest keeps the rim from dipping in.
constexpr float kSpan = 0.75f;
// Raises the patch just clear of the terrain, so the two surfaces do not coincide.
constexpr float kLift = 0.04f;

}  // namespace

std::optional<GroundPatch> groundPatch(const TerrainCollider& terrain, Vec3 feet, Vec3 heading) {
  const std::optional<float> h = terrain.heightAt(feet);
  if (!h || *h > feet.y + 1) return std::nullopt;
  const auto at = [&](float dx, float dz) {
    const std::optional<float> v = terrain.heightAt(feet + Vec3{dx, 0, dz});
    // Past the terrain's edge the centre height stands in, so that side counts as level.
    return v ? *v : *h;
  };
  // Heights of 5.3 and 4.7 on either side give a rise of 0.6 over 1.5, a slope of 0.4.
  const Vec3 alongX{2 * kSpan, at(kSpan, 0) - at(-kSpan, 0), 0};
  const Vec3 alongZ{0, at(0, kSpan) - at(0, -kSpan), 2 * kSpan};
  Vec3 n = cross(alongZ, alongX).normalized();
  if (n.y < 0) n = -n;
  Vec3 f = heading - n * dot(heading, n);
  // A heading that is zero or runs along the normal leaves nothing in the plane, so a direction is
  // derived from the x axis instead.
  if (f.length() < 1e-3f) f = cross(Vec3::right(), n);
  return GroundPatch{{feet.x, *h + kLift, feet.z}, Quat::lookRotation(f.normalized(), n)};
}

MeshData shadowPatchMesh() {
  MeshData m;
  constexpr int kSides = 16;
  // Radius and darkness of each ring, from the middle out.
  constexpr float kRings[][2] = {{0, 0.5f}, {0.45f, 0.42f}, {0.8f, 0.2f}, {1, 0}};
  const auto at = [](float r, int side) {
    const float a = static_cast<float>(side) * 6.2831853f / kSides;
    return Vec3{r * std::cos(a), 0, r * std::sin(a)};
  };
  const auto face = [&](Vec3 a, float da, Vec3 b, float db, Vec3 c, float dc) {
    // Turns the face upward; each darkness must be swapped along with its corner.
    if (cross(b - a, c - a).y < 0) {
      std::swap(b, c);
      std::swap(db, dc);
    }
    m.addTriangle(a, b, c, {});
    const std::size_t n = m.colors.size();
    m.colors[n - 3] = {0, 0, 0, da};
    m.colors[n - 2] = {0, 0, 0, db};
    m.colors[n - 1] = {0, 0, 0, dc};
  };
  for (std::size_t ring = 0; ring + 1 < std::size(kRings); ++ring) {
    const float r0 = kRings[ring][0], d0 = kRings[ring][1], r1 = kRings[ring + 1][0],
                d1 = kRings[ring + 1][1];
    for (int side = 0; side < kSides; ++side) {
      // The innermost ring is a single point, so one triangle per side is enough there.
      if (r0 == 0) {
        face({}, d0, at(r1, side), d1, at(r1, side + 1), d1);
        continue;
      }
      face(at(r0, side), d0, at(r1, side), d1, at(r1, side + 1), d1);
      face(at(r0, side), d0, at(r1, side + 1), d1, at(r0, side + 1), d0);
    }
  }
  return m;
}

}  // namespace prowl
