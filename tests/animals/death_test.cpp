// The end of a land animal: what the killing swipe spills and what the end
// of the death clip leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animals/hunt_rig.h"
#include "game/animals/kill_counters.h"
#include "platform/ui/minimap.h"

namespace prowl::animals_test {
namespace {

struct Row {
  const char* animal;
  const char* button;
  float fed;  // hunger gained by the attack: 0.2 a landed paw
  std::vector<const char*> turnedTrigger;
  std::vector<const char*> staySolid;
  bool reachableAfter;  // a later swipe still lands on the carcass
};

const Row kRows[] = {
    // Both paws land during one attack: fed twice, bled and counted once.
    {"West/Zebra", "Attack", 0.4f, {"West/Zebra"}, {}, false},
    {"West/Giraffe",
     "PawAttack",
     0.2f,
     {"West/Giraffe/FrontLeft", "West/Giraffe/FrontRight", "West/Giraffe/BackLeft", "West/Giraffe/BackRight"},
     {"West/Giraffe"},
     true},
};

TEST(Death, TheSwipeBleedsOnceAndTheDeathClipLeavesACarcass) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.animal);
    Hunt h("Pasture");
    AnimalController& animal = h.animal(row.animal);
    const float hunger = h.player().hungerLevelValue;
    const double hit = h.strike(row.animal, row.button);
    ASSERT_GT(hit, 0);
    EXPECT_NEAR(h.player().hungerLevelValue - hunger, row.fed, 1e-3f);
    ASSERT_EQ(h.bloodCopies(), 1);
    const Vec3 spilt = animal.childBlood->transform().position();
    EXPECT_LT(distance(spilt, h.where(row.animal)), 1e-3f) << "the blood lies where the animal fell";
    EXPECT_EQ(killCounters(h.engine()).of(findSpecies(animal.object().name())->counter), 1);

    h.seconds(1.5);
    EXPECT_FALSE(animal.deathBool);
    EXPECT_FALSE(animal.enabled());
    EXPECT_FALSE(h.get<NavigationAgent>(row.animal).enabled());
    EXPECT_FALSE(h.get<NavigationAgent>(row.animal).inCrowd());
    EXPECT_FALSE(h.get<MinimapMarker>(row.animal).active());
    for (const char* p : row.turnedTrigger) EXPECT_TRUE(h.get<CapsuleCollider>(p).isTrigger()) << p;
    for (const char* p : row.staySolid) EXPECT_FALSE(h.get<CapsuleCollider>(p).isTrigger()) << p;

    // The copy goes 8 seconds after the hit, though the animal's component is off.
    while (h.engine().clock().gameTime() < hit + 8 - 2 * kFrame) h.frames(1);
    EXPECT_EQ(h.bloodCopies(), 1);
    h.frames(3);
    EXPECT_EQ(h.bloodCopies(), 0);
    EXPECT_FALSE(animal.childBlood.isSet());
    EXPECT_FALSE(h.at(std::string(row.animal) + "/Blood").activeSelf()) << "the template stays, switched off";

    const bool landedAgain = h.strike(row.animal) > 0;
    EXPECT_EQ(landedAgain, row.reachableAfter);
    EXPECT_EQ(h.bloodCopies(), 0) << "no second copy";
    EXPECT_EQ(killCounters(h.engine()).of(findSpecies(animal.object().name())->counter), 1);
  }
}

}  // namespace
}  // namespace prowl::animals_test
