// Agents walking the yard: around a wall, at a changed speed, switched off,
// and many of them crowding one point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "nav/nav_rig.h"

namespace prowl::nav_test {
namespace {

float flatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(Agents, WalkAroundAWallToTheDestination) {
  NavRig rig;
  rig.yard(12);
  // Dropped in from above: placed on the ground, with a warning.
  NavigationAgent& a = rig.agent("Deer", {-6, 2, 0});
  rig.go();
  ASSERT_TRUE(rig.nav.hasMesh());
  EXPECT_EQ(rig::countLines(LogLevel::Warning, "\"Deer\" is not on the navigation mesh"), 1u);
  EXPECT_NEAR(a.transform().position().y, 0, 0.25f);

  const Vec3 goal{6, 0, 0};
  ASSERT_TRUE(a.setDestination(goal));
  rig.frames(1, rig::k60);  // the crowd plans paths in its update
  EXPECT_GT(a.remainingDistance(), flatDistance({-6, 0, 0}, goal) + 1) << "the path must bend round the wall";
  float widest = 0;
  bool crossedWall = false;
  for (int f = 0; f < 60 * 20 && flatDistance(a.transform().position(), goal) > 0.2f; ++f) {
    rig.frames(1, rig::k60);
    const Vec3 p = a.transform().position();
    widest = std::max(widest, std::fabs(p.z));
    crossedWall = crossedWall || (std::fabs(p.x) < 0.5f && std::fabs(p.z) < 6);
    EXPECT_NEAR(p.y, 0, 0.25f) << "agents walk on the ground";
  }
  EXPECT_LT(flatDistance(a.transform().position(), goal), 0.2f);
  EXPECT_FALSE(crossedWall);
  EXPECT_GT(widest, 6 + a.radius - 0.05f) << "it went round the end of the wall";
  EXPECT_LT(a.remainingDistance(), 0.25f);
}

TEST(Agents, SpeedChangeTakesEffect) {
  NavRig rig;
  rig.yard();
  NavigationAgent& a = rig.agent("Hare", {-13, 0, 3});
  a.acceleration = 1000;  // no ramp worth measuring
  rig.go();
  a.setSpeed(2);
  EXPECT_EQ(a.speed(), 2);
  a.setDestination({13, 0, 3});
  auto covered = [&](double s) {
    const Vec3 from = a.transform().position();
    rig.seconds(s);
    return flatDistance(from, a.transform().position());
  };
  covered(0.5);
  EXPECT_NEAR(covered(2), 2 * 2.0f, 0.1f);
  a.setSpeed(5);
  covered(0.25);
  EXPECT_NEAR(covered(2), 5 * 2.0f, 0.25f);
  EXPECT_NEAR(a.currentSpeed(), 5, 0.1f);
}

TEST(Agents, SwitchedOffAgentStopsAndLeavesTheCrowd) {
  NavRig rig;
  rig.yard();
  NavigationAgent& a = rig.agent("Boar", {-10, 0, -4});
  rig.agent("Other", {10, 0, 10});
  rig.go();
  a.setDestination({10, 0, -4});
  rig.seconds(1);
  ASSERT_EQ(rig.nav.agentCount(), 2u);
  a.setEnabled(false);
  EXPECT_FALSE(a.inCrowd());
  EXPECT_EQ(rig.nav.agentCount(), 1u);
  const Vec3 stoppedAt = a.transform().position();
  rig.seconds(1);
  EXPECT_EQ(a.transform().position(), stoppedAt);
  a.setEnabled(true);
  rig.seconds(1);
  EXPECT_GT(flatDistance(a.transform().position(), stoppedAt), 1) << "switched back on, it walks on";
}

TEST(Agents, ManyAgentsSentToOnePointDoNotOverlap) {
  NavRig rig;
  rig.yard();
  constexpr int kAgents = 14;
  std::vector<NavigationAgent*> herd;
  for (int i = 0; i < kAgents; ++i) {
    const float angle = 2 * kPi * static_cast<float>(i) / kAgents;
    const float r = i % 2 ? 0.5f : 0.35f;
    std::string name(1, 'A');  // appended: see the frame mark in engine_rig.h
    name += std::to_string(i);
    herd.push_back(&rig.agent(name, {9 * std::cos(angle), 0, 9 * std::sin(angle)}, r));
  }
  rig.go();
  for (NavigationAgent* a : herd) a->setDestination({1, 0, -1});
  rig.seconds(12);
  float worst = 1e9f;
  for (int i = 0; i < kAgents; ++i)
    for (int j = i + 1; j < kAgents; ++j) {
      const float gap = flatDistance(herd[i]->transform().position(), herd[j]->transform().position()) -
                        (herd[i]->radius + herd[j]->radius);
      worst = std::min(worst, gap);
    }
  // Detour resolves overlaps softly, a few centimetres at most.
  EXPECT_GT(worst, -0.1f);
  // And they did gather: the nearest is close to the point.
  float nearest = 1e9f;
  for (NavigationAgent* a : herd)
    nearest = std::min(nearest, flatDistance(a->transform().position(), {1, 0, -1}));
  EXPECT_LT(nearest, 0.6f);
}

// Over rolling hills the feet keep to the terrain itself, not to the mesh,
// which lies up to a cell and its detail error above it; on a rock the mesh's
// own height stands.
TEST(Agents, FeetKeepToTheHillsAndStandOnARock) {
  NavRig rig;
  SceneObject& ground = rig.object("Ground");
  ground.setTag("Terrain");
  ground.transform().setPosition({-30, 0, -30});
  auto& hills = ground.add<TerrainCollider>();
  hills.size = 60;
  hills.samples = 61;
  hills.generator = "hills";
  hills.amplitude = 4;
  hills.wavelength = 30;
  hills.seed = 3;
  const Vec3 rockAt{0, *hills.heightAt({0, 0, 12}) + 1, 12};  // 2 m high
  SceneObject& rock = rig.object("Rock");
  rock.transform().setPosition(rockAt);
  rock.add<BoxCollider>().size = {4, 2, 4};
  NavigationAgent& a = rig.agent("Deer", {-20, *hills.heightAt({-20, 0, -20}), -20});
  NavigationAgent& b = rig.agent("Stag", {rockAt.x, rockAt.y + 1, rockAt.z});
  rig.go();
  ASSERT_TRUE(rig.nav.hasMesh());
  EXPECT_EQ(rig::countLines(LogLevel::Warning, "is not on the navigation mesh"), 0u)
      << "both stood where their feet belong";
  ASSERT_TRUE(a.setDestination({20, *hills.heightAt({20, 0, 20}), 20}));
  const Vec3 goal = a.destination();  // where the mesh has it
  float worst = 0;
  int frames = 0;
  for (; frames < 60 * 30 && flatDistance(a.transform().position(), goal) > 0.5f; ++frames) {
    rig.frames(1, rig::k60);
    const Vec3 p = a.transform().position();
    worst = std::max(worst, std::fabs(p.y - *hills.heightAt(p)));
  }
  EXPECT_LT(flatDistance(a.transform().position(), goal), 0.5f) << "it crossed the hills";
  EXPECT_GT(frames, 60) << "it walked, rather than stood";
  EXPECT_LT(worst, 1e-3f) << "the feet stayed on the terrain all the way";
  EXPECT_NEAR(b.transform().position().y, rockAt.y + 1, 0.3f) << "on the rock, not sunk into the hill";
}

}  // namespace
}  // namespace prowl::nav_test
