// Still scenery is solid for the player's animal: walked into square on, it
// stops at the surface; brushing a trunk or meeting a wall at a slant, it
// slides along and goes on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "player/player_rig.h"

namespace prowl::player_test {
namespace {

// The capsule collider's half width: closer than this, the body is inside.
constexpr float kBodyRadius = 0.35f;

Vec3 at(Game& g, const char* who) { return g.at(who).transform().position(); }

TEST(SceneryBlock, TheBodyStopsAtRocksAndSlidesRoundTrunksAndAlongWalls) {
  Game g("thicket");
  g.steps(1);
  const Vec3 slantedStart = at(g, "Slanted");
  // Rock faces and the trunk's axis, from the fixture.
  constexpr float kRockFront = 4.5f, kWallFront = 5.5f, kTrunkX = -11.6f, kTrunkZ = 5, kTrunkRadius = 0.45f;
  float rockGap = 1e9f, wallGap = 1e9f, trunkGap = 1e9f;

  g.press("HeadOn/HUD/Buttons/Run");
  g.press("Brushing/HUD/Buttons/Run");
  g.press("Slanted/HUD/Buttons/Run");
  g.stick(0, 1);
  for (int i = 0; i < 6 * kStepsPerSecond; ++i) {
    g.steps(1);
    rockGap = std::min(rockGap, kRockFront - at(g, "HeadOn").z);
    wallGap = std::min(wallGap, kWallFront - at(g, "Slanted").z);
    const Vec3 b = at(g, "Brushing");
    trunkGap = std::min(trunkGap, std::hypot(b.x - kTrunkX, b.z - kTrunkZ) - kTrunkRadius);
  }

  const Vec3 headOn = at(g, "HeadOn");
  EXPECT_GT(rockGap, kBodyRadius) << "walked into the rock";
  EXPECT_LT(kRockFront - headOn.z, 1.0f) << "stopped short of the rock, not at it";
  EXPECT_NEAR(headOn.x, 0, 0.05f) << "square on, nothing to slide along";

  EXPECT_GT(trunkGap, kBodyRadius) << "walked into the trunk";
  EXPECT_GT(at(g, "Brushing").z, kTrunkZ + 3) << "stuck at the trunk instead of going round it";

  const Vec3 slanted = at(g, "Slanted");
  EXPECT_GT(wallGap, kBodyRadius) << "walked into the wall";
  EXPECT_LT(kWallFront - slanted.z, 1.0f) << "never reached the wall";
  EXPECT_GT(slanted.x - slantedStart.x, 6) << "stopped dead at the wall instead of sliding along it";

  for (const char* who : {"HeadOn", "Brushing", "Slanted"})
    EXPECT_NEAR(at(g, who).y, PlayerController::kPivotHeight, 0.02f) << who << " left the ground";
  EXPECT_EQ(errorLines(), 0) << errorText();
}

}  // namespace
}  // namespace prowl::player_test
