// One kill from the paw to the next mission: a zebra in "Level03".
#include <gtest/gtest.h>

#include "animals/hunt_rig.h"
#include "game/flow/flow_state.h"
#include "game/flow/menu.h"
#include "platform/prefs/preference_store.h"

namespace prowl::animals_test {
namespace {

TEST(KillRoad, OnePawHitOnAZebraClearsLevel03) {
  Hunt h("Level03");
  ASSERT_EQ(h.engine().scene().buildIndex(), 4);
  AnimalController& zebra = h.animal("West/Zebra");
  auto& machine = h.get<AnimationStateMachine>("West/Zebra");

  // Paws resting against its flank without an attack: nothing happens.
  const Vec3 z = h.where("West/Zebra");
  h.placePlayer({z.x - h.at("Player/Paws/RightPaw").transform().localPosition().z, z.y + 0.4f, z.z}, 90);
  h.frames(10);
  EXPECT_FALSE(zebra.deathBool);
  EXPECT_EQ(h.bloodCopies(), 0);

  const float hunger = h.bar("Hunger");
  const float health = h.bar("Health");
  // The swipe lands one paw; "Attack" lunges both, and each paw feeds (death_test).
  const double hit = h.strike("West/Zebra");
  ASSERT_GT(hit, 0) << "the swipe must reach the zebra";

  EXPECT_EQ(h.bloodCopies(), 1);
  EXPECT_NEAR(h.bar("Hunger"), hunger + 0.2f, 1e-3f);
  EXPECT_NEAR(h.player().hungerLevelValue, hunger + 0.2f, 1e-3f);
  EXPECT_NEAR(h.bar("Health"), health + 0.1f, 1e-3f);
  EXPECT_NEAR(h.player().healthLevelValue, health + 0.1f, 1e-3f);
  EXPECT_TRUE(machine.getBool("dieBool"));
  EXPECT_EQ(h.label("Zebra"), "1");
  EXPECT_EQ(h.label("Stag"), "-") << "Level03 writes only the zebra label";

  // The death clip ends the animal.
  h.seconds(1.5);
  EXPECT_EQ(machine.currentStateName(), "Die");
  EXPECT_FALSE(zebra.enabled());
  EXPECT_FALSE(zebra.deathBool);

  while (h.engine().clock().gameTime() < hit + 5 - 2 * kFrame) {
    ASSERT_FALSE(flowState(h.engine()).levelCleared)
        << "cleared early, at " << h.engine().clock().gameTime() - hit;
    h.frames(1);
  }
  h.frames(3);
  EXPECT_TRUE(flowState(h.engine()).levelCleared);

  h.frames(2);
  EXPECT_TRUE(h.get<Menu>("Canvas/LevelClearedPanel").isOpen());
  EXPECT_FALSE(h.get<Menu>("Canvas/GamePlay/GameplayPanel").isOpen());
  EXPECT_EQ(h.engine().prefs().get("levelscleared"), 4);
}

}  // namespace
}  // namespace prowl::animals_test
