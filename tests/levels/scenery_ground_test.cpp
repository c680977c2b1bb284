// Every still piece of scenery in the shipped levels stands where it
// belongs: on the terrain under its whole footprint, or on another piece
// that holds it up; none floats and none is buried out of sight.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_runtime.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene_file.h"

namespace prowl {
namespace {

// Gaps a player would not see under a piece, and the least of it that must
// stay above the ground.
constexpr float kGap = 0.12f;
constexpr float kShowing = 0.2f;

struct Piece {
  std::string path;
  Vec3 lo, hi;               // world bounds of its collider
  std::array<Vec3, 4> base;  // the collider's four lowest corners
};

void corners(const Transform& t, Vec3 centre, Vec3 size, std::array<Vec3, 8>& out) {
  int k = 0;
  for (int i = 0; i < 8; ++i)
    out[k++] = t.toWorld(centre + Vec3{size.x * ((i & 1) ? 0.5f : -0.5f), size.y * ((i & 2) ? 0.5f : -0.5f),
                                       size.z * ((i & 4) ? 0.5f : -0.5f)});
}

// Solid colliders of still objects: a body (a grate, a cabin, a cage) moves
// and is the animation's to place.
void collect(const SceneObject& o, std::vector<Piece>& out) {
  if (!o.activeInHierarchy() || o.find<RigidBody>()) return;
  std::array<Vec3, 8> c{};
  bool solid = false;
  if (const auto* b = o.find<BoxCollider>(); b && !b->trigger) {
    corners(o.transform(), b->center, b->size, c);
    solid = true;
  } else if (const auto* cap = o.find<CapsuleCollider>(); cap && !cap->trigger) {
    Vec3 size = Vec3::one() * (2 * cap->radius);
    (cap->axis == 0 ? size.x : cap->axis == 1 ? size.y : size.z) = std::max(cap->height, 2 * cap->radius);
    corners(o.transform(), cap->center, size, c);
    solid = true;
  }
  if (solid) {
    Piece p{o.path(), c[0], c[0], {}};
    for (const Vec3& v : c) {
      p.lo = {std::min(p.lo.x, v.x), std::min(p.lo.y, v.y), std::min(p.lo.z, v.z)};
      p.hi = {std::max(p.hi.x, v.x), std::max(p.hi.y, v.y), std::max(p.hi.z, v.z)};
    }
    std::sort(c.begin(), c.end(), [](Vec3 a, Vec3 b) { return a.y < b.y; });
    std::copy(c.begin(), c.begin() + 4, p.base.begin());
    out.push_back(p);
  }
  for (const auto& ch : o.children()) collect(*ch, out);
}

bool holdsUp(const Piece& under, const Piece& p) {
  return &under != &p && under.lo.y < p.lo.y && under.hi.y >= p.lo.y - kGap && under.lo.x < p.hi.x &&
         under.hi.x > p.lo.x && under.lo.z < p.hi.z && under.hi.z > p.lo.z;
}

TEST(SceneryGround, EveryPieceStandsOnTheGroundOrOnAnother) {
  ProjectSettings project;
  std::vector<SceneError> errors;
  ASSERT_TRUE(loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", project, errors));
  const std::string cache =
      (std::filesystem::temp_directory_path() / ("prowl-scenery-" + std::to_string(::getpid()))).string();
  app::RuntimeOptions options;
  options.navMeshCache = cache;
  int checked = 0;
  for (int n = 1; n <= 40; ++n) {
    char scene[16];
    std::snprintf(scene, sizeof scene, "Level%02d", n);
    SCOPED_TRACE(scene);
    app::GameRuntime rt(project, options);
    Log::setEcho(false);
    ASSERT_TRUE(rt.start(scene, errors));
    Scene& s = rt.engine().scene();
    const SceneObject* ground = s.findWithTag("Terrain");
    ASSERT_NE(ground, nullptr);
    const auto* terrain = ground->find<TerrainCollider>();
    ASSERT_NE(terrain, nullptr);
    std::vector<Piece> pieces;
    for (const char* group : {"Scenery", "Trees", "Rocks"})
      if (const SceneObject* g = s.findPath(group)) collect(*g, pieces);
    for (const Piece& p : pieces) {
      float low = 1e9f, high = -1e9f;
      for (const Vec3& c : p.base)
        if (const std::optional<float> h = terrain->heightAt(c))
          low = std::min(low, *h), high = std::max(high, *h);
      ASSERT_LE(low, high) << p.path << " is off the map";
      ++checked;
      const bool grounded = p.lo.y <= low + kGap;
      const bool held =
          std::any_of(pieces.begin(), pieces.end(), [&](const Piece& u) { return holdsUp(u, p); });
      EXPECT_TRUE(grounded || held) << p.path << ": its base at " << p.lo.y << " floats over ground at "
                                    << low << " to " << high;
      EXPECT_GT(p.hi.y, high + kShowing) << p.path << " is buried";
    }
  }
  std::filesystem::remove_all(cache);
  EXPECT_GT(checked, 40 * 20) << "the trees and rocks alone are more";
}

}  // namespace
}  // namespace prowl
