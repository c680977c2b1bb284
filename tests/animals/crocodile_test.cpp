// Crocodiles: their patrol round the four route families, their first
// frame's starting point, and the chase and bite inside a drinking place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animals/hunt_rig.h"

namespace prowl::animals_test {
namespace {

// Joins the names of all raised flags, so two raised at once read as "wp1wp2" and match no
// expected leg, and none raised reads as "".
std::string waterFlags(const AnimalController& c) {
  return std::string(c.wp1 ? "wp1" : "") + (c.wp2 ? "wp2" : "") + (c.wp3 ? "wp3" : "") + (c.wp4 ? "wp4" : "");
}

TEST(Crocodile, PatrolsTheFourCornersThroughEachFamilysVolume) {
  Hunt h("Pond");
  AnimalController& croc = h.animal("Pond/Crocodile1");
  NavigationAgent& agent = h.get<NavigationAgent>("Pond/Crocodile1");
  const char* corners[] = {"Pond/W2Point1", "Pond/W3Point2", "Pond/W4Point3", "Pond/WPoint4"};
  struct Leg {
    std::string flags;
    std::string heading;
  };
  std::vector<Leg> legs;
  // At most 3000 frames, a minute of game time; a crocodile that gets stuck ends the loop with too
  // few legs instead of hanging the test.
  for (int i = 0; i < 60 * 50 && legs.size() < 5; ++i) {
    h.frames(1);
    // A leg is noted when the flags change, with the destination read in that same frame, so flag
    // and heading must switch together. A destination at none of the corners stays "?".
    if (legs.empty() || legs.back().flags != waterFlags(croc)) {
      std::string heading = "?";
      for (const char* p : corners)
        if (sameSpot(agent.destination(), h.where(p))) heading = p;
      legs.push_back({waterFlags(croc), heading});
    }
  }
  // Crocodile1 starts for entry 3; point n of any family sends it to entry n mod 4.
  const std::vector<std::pair<std::string, std::string>> expected = {{"wp4", "Pond/WPoint4"},
                                                                     {"wp1", "Pond/W2Point1"},
                                                                     {"wp2", "Pond/W3Point2"},
                                                                     {"wp3", "Pond/W4Point3"},
                                                                     {"wp4", "Pond/WPoint4"}};
  // Must stop the test on a mismatch, since the loop below reads both lists by one index.
  ASSERT_EQ(legs.size(), expected.size());
  for (std::size_t i = 0; i < legs.size(); ++i) {
    EXPECT_EQ(legs[i].flags, expected[i].first) << "leg " << i;
    EXPECT_EQ(legs[i].heading, expected[i].second) << "leg " << i;
  }
}

TEST(Crocodile, ItsNameGivesItsStartingPoint) {
  struct Row {
    const char* name;
    const char* flags;
    const char* heading;  // "" for none
  };
  // The flag's number is 5 less the name's number, and the E point is one lower still: Crocodile2
  // gets wp3 and E2, Crocodile4 gets wp1 and E0. Crocodile5 gets no flag and stays without a
  // destination.
  const Row rows[] = {{"Crocodile2", "wp3", "Bank/E2"},
                      {"Crocodile3", "wp2", "Bank/E1"},
                      {"Crocodile4", "wp1", "Bank/E0"},
                      {"Crocodile5", "", ""}};
  Hunt h("Pond");
  h.frames(2);
  for (const Row& row : rows) {
    const std::string path = std::string("Bank/") + row.name;
    SCOPED_TRACE(path);
    EXPECT_EQ(waterFlags(h.animal(path)), row.flags);
    // Down for Crocodile5 as well, though its name gave it no route.
    EXPECT_FALSE(h.animal(path).once);
    const test::Json dumped = h.dumped(path);
    EXPECT_EQ(dumped["species"].isNull(), std::string(row.name) == "Crocodile5");
    for (const char* flag : {"wp1", "wp2", "wp3", "wp4"})
      EXPECT_EQ(dumped["route"][flag].boolean(), std::string(row.flags) == flag) << flag;
    NavigationAgent& agent = h.get<NavigationAgent>(path);
    if (*row.heading) {
      ASSERT_TRUE(agent.hasDestination());
      EXPECT_TRUE(sameSpot(agent.destination(), h.where(row.heading)));
    } else {
      EXPECT_FALSE(agent.hasDestination());
    }
  }
}

TEST(Crocodile, ChasesWithinTenUnitsAndAttacksWithinFour) {
  struct Row {
    float distance;
    bool chases;
    bool attacks;
  };
  // The two edges differ: exactly 10 does not start a chase, while exactly 4 does attack. One
  // crocodile goes through the rows in order, so the last one, back from 3 to 6, shows the attack
  // being switched off again while the chase goes on.
  const Row rows[] = {{12, false, false},  {10, false, false}, {9.9f, true, false}, {8, true, false},
                      {4.5f, true, false}, {4, true, true},    {3, true, true},     {6, true, false}};
  Hunt h("Pond");
  const char* croc = "Den/Crocodile";
  AnimalController& c = h.animal(croc);
  NavigationAgent& agent = h.get<NavigationAgent>(croc);
  auto& machine = h.get<AnimationStateMachine>(croc);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.distance);
    h.standOff(croc, row.distance);
    h.frames(1);
    // Measured before the chase moves it on, so the edges are met exactly.
    ASSERT_EQ(c.distance(), row.distance);
    // Having a destination is not enough to count as a chase; it must be the player's own spot.
    // Height is left out of the comparison, as the player's pivot stands above the ground.
    EXPECT_EQ(agent.hasDestination() && sameSpot(agent.destination(), h.where("Player")), row.chases);
    EXPECT_EQ(c.waterAnimalAttack, row.attacks);
    EXPECT_EQ(machine.getBool("attackBool"), row.attacks);
    EXPECT_FALSE(machine.getBool("runBool"));
  }
}

TEST(Crocodile, ABiteTakesAHundredthOfTheBarPerSecondInTheLevel) {
  struct Row {
    double secondsIn;
  };
  for (const Row row : {Row{30}, Row{100}}) {
    SCOPED_TRACE(row.secondsIn);
    Hunt h("Pond");
    const char* croc = "Den/Crocodile";
    // Starting the scene has already used some level time, so just the remainder is run and the
    // clock stands at about 30 or 100 seconds.
    h.seconds(row.secondsIn - h.engine().clock().sinceLevelLoad());
    SceneObject& overlay = h.at("Player/HUD/CameraBlood");
    ASSERT_FALSE(overlay.activeSelf());

    // Within reach, turned away: the crocodile comes for the player's back.
    const Vec3 c = h.where(croc);
    // With 3 units along z and 0.4 up, the distance is about 3.03, inside the attack range of 4.
    // Yaw 180 faces -z, away from the crocodile.
    h.placePlayer({c.x, c.y + 0.4f, c.z - 3}, 180);
    float before = h.bar("Health");
    float bite = 0;
    float gameTime = 0;
    for (int i = 0; i < 150 && !overlay.activeSelf(); ++i) {
      // Read anew before every frame, so that the difference below holds the loss of the biting
      // step alone and not the drain of the whole approach.
      before = h.bar("Health");
      h.frames(1);
      bite = before - h.player().healthLevelValue;
      gameTime = h.player().gameTime;
    }
    ASSERT_TRUE(overlay.activeSelf()) << "no bite";
    // Less the regular drain of that step, a millionth of the game time.
    EXPECT_NEAR(bite, gameTime / 100 + gameTime / 1e6f, 1e-5f);
    // Ties the bite to level time: about 0.3 at 30 seconds and 1.0 at 100. The 0.02 of slack
    // stands for two seconds of approach, so a bite that comes later than that fails here even
    // though the loop waits three.
    EXPECT_NEAR(bite, row.secondsIn / 100, 0.02);
    // The player's value may fall below zero but the bar stops there: at 100 seconds the bite is
    // as large as a full bar, so the bar must read 0.
    EXPECT_EQ(h.bar("Health"), std::max(0.0f, before - bite));
  }
}

}  // namespace
}  // namespace prowl::animals_test
