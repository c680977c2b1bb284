// Land animals on the move: the alert, the flight to each species' flee
// point, the route through Point1..Point3, and the speeds by distance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animals/hunt_rig.h"

namespace prowl::animals_test {
namespace {

struct FleeRow {
  const char* name;
  const char* point;  // the Flock point it heads for, "" for none
};

// clang-format off
const FleeRow kFlee[] = {
  {"Stag", "C"},  // through route flag p2, not a flee point
  {"Zebra", "A"}, {"Zebra1", "B"}, {"Cow", "C"}, {"Boar", "C"}, {"Hyna", "B"}, {"Giraffe", "B"},
  {"Gazelle", "C"}, {"Pig", "C"}, {"Rabbit", "C"}, {"Rabbit1", "C"}, {"Deer", "C"}, {"Deer1", "A"},
  {"Dear", ""}, {"Fox", "C"}, {"Fox1", "B"}, {"Sheep", "B"}, {"Sheep1", "A"}, {"Goat", "A"}, {"Goat1", "B"},
  {"Rhino", "A"}, {"Rhino1", "B"}, {"Elephant", "A"}, {"ElephantChild", "A"}, {"Buffalo", "A"},
};
// clang-format on

TEST(Behaviour, AlertedWithinTwentyUnitsEachSpeciesFleesToItsPoint) {
  Hunt h("Pasture");
  for (const FleeRow& row : kFlee) {
    const std::string path = std::string("Flock/") + row.name;
    SCOPED_TRACE(path);
    AnimalController& a = h.animal(path);
    NavigationAgent& agent = h.get<NavigationAgent>(path);

    h.standOff(path, 20);
    h.frames(3);
    ASSERT_EQ(a.distance(), 20.0f);
    EXPECT_FALSE(a.startAttack) << "exactly 20 units is not close enough";
    EXPECT_FALSE(h.runBool(path));
    EXPECT_FALSE(agent.hasDestination());

    h.standOff(path, 19.9f);
    h.frames(1);
    EXPECT_TRUE(a.startAttack);
    EXPECT_TRUE(h.runBool(path));
    EXPECT_EQ(a.p2, std::string(row.name) == "Stag");
    if (*row.point) {
      ASSERT_TRUE(agent.hasDestination());
      EXPECT_TRUE(sameSpot(agent.destination(), h.where(std::string("Flock/") + row.point)));
    } else {
      EXPECT_FALSE(agent.hasDestination());
    }
  }
}

TEST(Behaviour, TheStagWalksItsRouteRoundThePointVolumes) {
  Hunt h("Pasture");
  AnimalController& stag = h.animal("Trail/Stag");
  NavigationAgent& agent = h.get<NavigationAgent>("Trail/Stag");
  h.standOff("Trail/Stag", 15);
  h.frames(1);
  h.placePlayer({0, 0.4f, -95});

  auto flags = [&] {
    return std::string(stag.p1 ? "p1" : "") + (stag.p2 ? "p2" : "") + (stag.p3 ? "p3" : "");
  };
  struct Leg {
    std::string flags;
    std::string heading;
  };
  std::vector<Leg> legs;
  for (int i = 0; i < 40 * 50 && legs.size() < 4; ++i) {
    if (legs.empty() || legs.back().flags != flags()) {
      std::string heading = "?";
      for (const char* p : {"Trail/Point1", "Trail/Point2", "Trail/Point3"})
        if (sameSpot(agent.destination(), h.where(p))) heading = p;
      legs.push_back({flags(), heading});
    }
    h.frames(1);
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"p2", "Trail/Point2"}, {"p3", "Trail/Point3"}, {"p1", "Trail/Point1"}, {"p2", "Trail/Point2"}};
  ASSERT_EQ(legs.size(), expected.size());
  for (std::size_t i = 0; i < legs.size(); ++i) {
    EXPECT_EQ(legs[i].flags, expected[i].first) << "leg " << i;
    EXPECT_EQ(legs[i].heading, expected[i].second) << "leg " << i;
  }
}

// What the player's distance does to an animal's speed, in order: a row's
// distance is where the player stands from then on. kRun is the level's run
// speed; the prefab walks at 3.5 until something sets it.
constexpr float kRun = -1;
struct SpeedRow {
  float distance;
  float speed;
  bool runBool;
};
// The band edges are met exactly: 5 and 3 belong to the band between them.
const SpeedRow kSpeeds[] = {
    {25, 3.5f, false},  // not alerted yet
    {12, kRun, true},   // alerted: flees at the level's speed
    {25, kRun, true},   // far behind: runs, speed kept
    {4, kRun, true},    // 3 to 5: speed kept
    {3, kRun, true},    // exactly 3 is not close enough to slow
    {2, 2, true},       // close: slows to 2
    {4, 2, true},       // 3 to 5 again: still 2
    {5, 2, true},       // exactly 5 is not far enough to run
    {20, 2, true},      // exactly 20: no rule applies
    {12, kRun, true},
};

TEST(Behaviour, SpeedFollowsTheDistanceBandsAtTheLevelsRunSpeed) {
  for (auto [scene, run] : {std::pair{"Level05", 4.0f}, {"Level34", 5.5f}, {"Level36", 5.2f}}) {
    SCOPED_TRACE(scene);
    Hunt h(scene);
    const char* dear = "West/Dear";
    for (const SpeedRow& row : kSpeeds) {
      h.standOff(dear, row.distance);
      h.frames(2);
      // "Dear" has no flee point and stands where it is, so it measures the
      // distance it was given.
      ASSERT_EQ(h.animal(dear).distance(), row.distance);
      EXPECT_EQ(h.speed(dear), row.speed == kRun ? run : row.speed) << "at " << row.distance;
      EXPECT_EQ(h.runBool(dear), row.runBool) << "at " << row.distance;
    }
    // Left far behind, it keeps playing "run" instead of starting it over.
    h.standOff(dear, 30);
    h.seconds(1);
    auto& machine = h.get<AnimationStateMachine>(dear);
    EXPECT_EQ(machine.currentStateName(), "run");
    EXPECT_GT(machine.stateTime(), 0.9);
  }
}

}  // namespace
}  // namespace prowl::animals_test
