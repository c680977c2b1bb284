// The world as a player sees it: terrain coloured by its slope and shore,
// read from the pixels of a drawn frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/game_runtime.h"

#include "platform/physics/collider.h"
#include "platform/render/mesh/terrain_mesh.h"
#include "render/drawn_frame.h"
#include "support/scene_lookup.h"

namespace prowl {
namespace {

using test::Drawn;
using test::Rgb;

enum class Ground { Grass, Earth, Rock, Sand };

const char* name(Ground g) {
  switch (g) {
    case Ground::Grass:
      return "grass";
    case Ground::Earth:
      return "earth";
    case Ground::Rock:
      return "rock";
    case Ground::Sand:
      return "sand";
  }
  return "?";
}

// What a pixel's hue says, whatever the light: grass is green over red,
// earth a dark red-brown, rock grey, sand a light yellow-brown.
Ground kindOf(Rgb c) {
  if (c.g > c.r * 1.1f) return Ground::Grass;
  if (std::fabs(c.r - c.b) < 0.12f * c.r) return Ground::Rock;
  return c.g / c.r > 0.84f ? Ground::Sand : Ground::Earth;
}

TEST(WorldDraw, TerrainIsGrassOnFlatsEarthOnSlopesRockOnFacesAndSandAtTheShore) {
  SKIP_WITHOUT_DISPLAY();
  Drawn d("terrain_paint");
  d.engine().frame(0.02);
  d.draw("terrain-paint");
  // Straight down from 80 m with a 60 degree view: a metre of ground at
  // height y is this much of the frame's width.
  const float aspect = static_cast<float>(test::kWidth) / test::kHeight;
  const auto column = [&](float x, float y) {
    const float halfWidth = (80 - y) * std::tan(30 / 57.2957795f) * aspect;
    return 0.5f + (x - 1) / (2 * halfWidth);
  };
  struct Spot {
    const char* where;
    float x, y;  // the ground's middle there
    Ground want;
  };
  const Spot spots[] = {
      {"the flat", -32, 0, Ground::Grass},
      {"the 14 degree slope", -10, 2.5f, Ground::Earth},
      {"the 45 degree face", 12, 10, Ground::Rock},
      {"a metre past the water", 31, 0, Ground::Sand},
      {"ten metres past the water", 40, 0, Ground::Grass},
  };
  for (const Spot& s : spots) {
    const float u = column(s.x, s.y);
    const Rgb c = d.mean(u - 0.01f, 0.4f, u + 0.01f, 0.6f);
    EXPECT_EQ(name(kindOf(c)), std::string(name(s.want)))
        << s.where << " at column " << u << ": " << c.r << " " << c.g << " " << c.b;
  }
}

// The drawn surface is the collider's: every cell split along the same
// diagonal, so paws held on the collider's ground stand on the drawn one.
TEST(WorldDraw, TheDrawnTerrainIsTheGroundBodiesStandOn) {
  ProjectSettings p;
  std::vector<SceneError> errors;
  ASSERT_TRUE(loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", p, errors));
  p.extraScenes.push_back({"Fixture", std::string(PROWL_TEST_FIXTURES) + "/render/bumps.yaml"});
  app::registerRuntimeClasses();
  app::GameRuntime rt(p, {});
  ASSERT_TRUE(rt.start("Fixture", errors));
  const SceneObject& o = test::objectAt(rt.engine(), "Bumps");
  const TerrainCollider& terrain = *o.find<TerrainCollider>();
  const MeshData m = terrainMesh(terrain);
  ASSERT_EQ(m.triangleCount(), 32u);
  int checked = 0;
  for (std::size_t t = 0; t < m.triangleCount(); ++t) {
    const Vec3 a = m.positions[m.indices[3 * t]], b = m.positions[m.indices[3 * t + 1]],
               c = m.positions[m.indices[3 * t + 2]];
    // The mesh is in the terrain's own frame.
    const Vec3 centre = (a + b + c) / 3;
    EXPECT_NEAR(*terrain.heightAt(o.transform().toWorld(centre)), centre.y + 1, 1e-4f) << "triangle " << t;
    EXPECT_GT(cross(b - a, c - a).y, 0) << "faces up";
    ++checked;
  }
  EXPECT_EQ(checked, 32);
}

}  // namespace
}  // namespace prowl
