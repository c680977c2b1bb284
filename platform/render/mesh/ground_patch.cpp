#include "platform/render/mesh/ground_patch.h"

#include <cmath>

#include "platform/physics/collider.h"

namespace prowl {
namespace {

// The patch spans about this much ground; its plane is the average slope
// over it, which on a rounded crest keeps the rim from dipping in.
constexpr float kSpan = 0.75f;
constexpr float kLift = 0.04f;

}  // namespace

std::optional<GroundPatch> groundPatch(const TerrainCollider& terrain, Vec3 feet, Vec3 heading) {
  const std::optional<float> h = terrain.heightAt(feet);
  if (!h || *h > feet.y + 1) return std::nullopt;
  const auto at = [&](float dx, float dz) {
    const std::optional<float> v = terrain.heightAt(feet + Vec3{dx, 0, dz});
    return v ? *v : *h;
  };
  const Vec3 alongX{2 * kSpan, at(kSpan, 0) - at(-kSpan, 0), 0};
  const Vec3 alongZ{0, at(0, kSpan) - at(0, -kSpan), 2 * kSpan};
  Vec3 n = cross(alongZ, alongX).normalized();
  if (n.y < 0) n = -n;
  Vec3 f = heading - n * dot(heading, n);
  if (f.length() < 1e-3f) f = cross(Vec3::right(), n);
  return GroundPatch{{feet.x, *h + kLift, feet.z}, Quat::lookRotation(f.normalized(), n)};
}

}  // namespace prowl
