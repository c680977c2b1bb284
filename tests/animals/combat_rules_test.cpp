// The contact rules of the animals, driven straight through
// the contact handler and the steps of the real animals: only a paw kills,
// only an attacking crocodile bites, a dead player's crocodile keeps its
// bite, and a dying animal no longer gets the level's run speed.
#include <gtest/gtest.h>

#include "animals/hunt_rig.h"

namespace prowl::animals_test {
namespace {

// The contact is made by hand, its last two fields left empty, so a rule can be tried without
// bringing two bodies together.
Contact touchBy(SceneObject& other) { return Contact{&other, other.find<Collider>(), {}, {}}; }

TEST(CombatRules, OnlyAPawOfAnAttackingPlayerKills) {
  const struct {
    const char* what;
    const char* other;
    bool attacking;
    bool kills;
  } rows[] = {
      {"right paw in an attack", "Player/Paws/RightPaw", true, true},
      {"left paw in an attack", "Player/Paws/LeftPaw", true, true},
      {"the player's body in an attack", "Player", true, false},
      {"the ground in an attack", "Ground", true, false},
      {"a paw at rest", "Player/Paws/RightPaw", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Hunt h("Level03");
    const char* zebra = "West/Zebra";
    AnimalController& animal = h.animal(zebra);
    // Set straight on the player with no frame run before the contact, so no step of the game can
    // change it in between.
    h.player().attackBool = row.attacking;
    const float hunger = h.player().hungerLevelValue;
    static_cast<Component&>(animal).onContactBegin(touchBy(h.at(row.other)));
    EXPECT_EQ(animal.deathBool, row.kills);
    EXPECT_EQ(h.get<AnimationStateMachine>(zebra).getBool("dieBool"), row.kills);
    EXPECT_NEAR(h.player().hungerLevelValue, hunger + (row.kills ? 0.2f : 0), 1e-5f);
    // The kill itself writes the label, with no frame needed after it. Without a kill the label
    // still shows "-", not "0".
    EXPECT_EQ(h.label("Zebra"), row.kills ? "1" : "-");
  }
}

TEST(CombatRules, ACrocodileBitesOnlyWhileItsAttackIsOn) {
  for (const bool attacking : {false, true}) {
    SCOPED_TRACE(attacking);
    Hunt h("Pond");
    // A bite grows with the time spent in the level, a hundredth of the bar per second. Two
    // seconds make it about 0.02, clear of the 0.015 asked for below; right after the start it
    // would be too small to tell.
    h.seconds(2);
    AnimalController& croc = h.animal("Den/Crocodile");
    croc.waterAnimalAttack = attacking;
    const float health = h.player().healthLevelValue;
    static_cast<Component&>(croc).onContactBegin(touchBy(h.at("Player")));
    if (attacking)
      EXPECT_LT(h.player().healthLevelValue, health - 0.015f);
    else
      EXPECT_EQ(h.player().healthLevelValue, health);
    EXPECT_EQ(h.at("Player/HUD/CameraBlood").activeSelf(), attacking);
  }
}

TEST(CombatRules, ADeadPlayersCrocodileStopsItsAttackClipButKeepsItsBite) {
  Hunt h("Pond");
  const char* path = "Den/Crocodile";
  AnimalController& croc = h.animal(path);
  auto& machine = h.get<AnimationStateMachine>(path);
  h.standOff(path, 3);
  h.frames(1);
  ASSERT_TRUE(croc.waterAnimalAttack);
  ASSERT_TRUE(machine.getBool("attackBool"));

  // Bar and value are two separate stores of the player's health, so both go to zero together.
  h.get<Image>("Player/HUD/Bars/Health").setFillAmount(0);
  h.player().healthLevelValue = 0;
  // At 8 units a living player would be out of biting reach and the flag would drop, as the 6 unit
  // row of crocodile_test shows. That it stays up here is due to the death.
  h.standOff(path, 8);
  h.frames(1);
  EXPECT_TRUE(croc.waterAnimalAttack) << "kept, so a contact now still bites";
  EXPECT_FALSE(machine.getBool("attackBool"));
}

TEST(CombatRules, ADyingAnimalNoLongerGetsTheLevelsRunSpeed) {
  Hunt h("Level40");
  const char* dear = "West/Dear";
  h.standOff(dear, 12);
  h.frames(2);
  ASSERT_FLOAT_EQ(h.speed(dear), 5.3f) << "alerted, at the level's run speed";
  // Slowing to 2 first is what makes the later check tell: at 12 units a living animal would go
  // back to 5.3, so a speed still at 2 shows that the level's speed was not given.
  h.standOff(dear, 2);
  h.frames(2);
  ASSERT_FLOAT_EQ(h.speed(dear), 2);

  h.animal(dear).deathBool = true;
  h.standOff(dear, 12);
  h.frames(2);
  EXPECT_FLOAT_EQ(h.speed(dear), 2) << "a dying animal keeps the speed it had";
  h.standOff(dear, 2);
  h.frames(2);
  EXPECT_FLOAT_EQ(h.speed(dear), 2);
}

}  // namespace
}  // namespace prowl::animals_test
