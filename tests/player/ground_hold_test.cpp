// The body is kinematic and its clips carry it along its own leaning
// forward axis; the hold keeps its paws on the terrain over hills, keeps it
// inside the map, and leaves bodies placed out of the probe's reach alone.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/physics/collider.h"
#include "player/player_rig.h"

namespace prowl::player_test {
namespace {

TEST(GroundHold, PawsStayOnTheHillsAndTheBodyInsideTheMap) {
  Game g("hills");
  const auto* hills = g.at("Hills").find<TerrainCollider>();
  ASSERT_NE(hills, nullptr);
  auto over = [&](const char* who) {
    const Vec3 p = g.at(who).transform().position();
    const std::optional<float> h = hills->heightAt(p);
    return h ? p.y - PlayerController::kPivotHeight - *h : 1e9f;
  };
  const float aloft = g.at("Aloft").transform().position().y;
  const Vec3 edgeStart = g.at("Edge").transform().position();

  g.steps(1);
  EXPECT_NEAR(over("Sunk"), 0, 1e-3f) << "out of the hill at once";
  g.press("Player/HUD/Buttons/Run");
  g.stick(0, 1);
  float low = 0, high = 0;
  for (int i = 0; i < 8 * kStepsPerSecond; ++i) {
    g.steps(1);
    low = std::min(low, over("Player"));
    high = std::max(high, over("Player"));
  }
  const Vec3 p = g.at("Player").transform().position();
  EXPECT_GT(p.z - 10, 30) << "ran over the hills";
  // The clips' root motion of the frame after a step runs along the lean; it
  // strays only by the hills' curvature over one step (0.15 m at the run's
  // 7.7 units a second).
  EXPECT_GT(low, -0.07f);
  EXPECT_LT(high, 0.07f);

  // Walking into the edge it stops 2 m short of it (give or take the walk
  // clip's one frame past the step) and slides along it.
  const Vec3 edge = g.at("Edge").transform().position();
  EXPECT_LE(edge.x, 58.05f);
  EXPECT_GT(edge.x, 57.5f) << "reached the edge";
  EXPECT_GT(edge.z - edgeStart.z, 2) << "slid along it";
  EXPECT_NEAR(over("Edge"), 0, 0.05f);

  EXPECT_EQ(g.at("Aloft").transform().position().y, aloft) << "beyond the probe: left alone";
  EXPECT_EQ(errorLines(), 0) << errorText();
}

}  // namespace
}  // namespace prowl::player_test
