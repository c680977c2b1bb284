// The in-level HUD's behaviours in mission 1 as shipped: the objective card
// (its goal, its pop, its banner, the map's colours), the vital cards' low
// warning and the drink button that shows only at the water.
#include <gtest/gtest.h>

#include <string>

#include "flow/flow_rig.h"
#include "game/animals/kill_counters.h"
#include "game/hud/drink_prompt.h"
#include "game/hud/objective_card.h"
#include "game/hud/vital_card.h"
#include "platform/audio/audio_source.h"
#include "platform/core/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/group_switches.h"
#include "platform/ui/image.h"
#include "platform/ui/minimap.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_rect.h"

namespace prowl {
namespace {

using flow_test::Game;

// Paths name each object from the scene's root, so a rename in the level breaks the lookups built
// on this one.
constexpr const char* kCard = "Canvas/GamePlay/GameplayPanel/Objective";

// A kill counter as the kill step leaves it.
void setCounter(Game& game, Kill kill, int value) {
  // The enum value is the index into the tally, so no animal has to die. The card reads the new
  // value on the next frame, which is why a call here is followed by a frame before anything is
  // checked.
  killCounters(game.engine()).byKind[static_cast<std::size_t>(kill)] = value;
}

// The steps build on each other: a kill the mission does not ask for, then the one it does, then
// time passing. The label is held by reference, so later checks read its current text and size.
TEST(ObjectiveCard, SaysTheGoalPopsWhenAStagFallsAndShowsTheBannerForAWhile) {
  Game game("Level01");
  game.settle();
  TextLabel& text = game.get<TextLabel>(std::string(kCard) + "/Text");
  // The resting size is copied before any kill, since both the pop and its end are measured
  // against it.
  const float size = text.size;
  EXPECT_EQ(text.text, "Stag 0/1");
  SceneObject& banner = game.at("Canvas/GamePlay/GameplayPanel/Banner");
  EXPECT_FALSE(banner.activeSelf());
  // The design's bare tally keeps its label but is not drawn.
  EXPECT_FALSE(game.get<Canvas>("Counters").enabled());

  // A zebra (not asked for) changes nothing a player reads.
  setCounter(game, Kill::Zebra, 1);
  game.frames(1);
  EXPECT_EQ(text.text, "Stag 0/1");
  EXPECT_FLOAT_EQ(text.size, size) << "no pop for a species the mission does not ask for";
  // Counted after the zebra, so the difference checked below belongs to the stag alone.
  const int sounds = game.get<AudioSource>(kCard).oneShotsPlayed();

  // The goal is one stag, so this single kill both changes the count and completes the goal. Two
  // sounds therefore start in the same frame.
  setCounter(game, Kill::Stag, 1);
  game.frames(1);
  EXPECT_EQ(text.text, "Stag 1/1");
  EXPECT_GT(text.size, size * 1.2f) << "the count pops";
  EXPECT_EQ(game.get<AudioSource>(kCard).oneShotsPlayed(), sounds + 2) << "the pop and the goal's chime";
  EXPECT_TRUE(banner.activeSelf());
  game.frames(32);  // half a second: the pop is over, the banner stays
  EXPECT_FLOAT_EQ(text.size, size);
  EXPECT_TRUE(banner.activeSelf());
  // With the frames above this makes 1 + 32 + 192 = 225 frames since the kill, about 3.5 s at 64 a
  // second, which is past the banner's three seconds.
  game.frames(3 * 64);
  EXPECT_FALSE(banner.activeSelf()) << "the banner goes after three seconds";
}

TEST(ObjectiveCard, ListsWhatEachMissionAsksForTwoALineAndNothingItDoesNot) {
  const struct {
    const char* level;
    const char* reads;
    int lines;
  } cases[] = {
      {"Level05", "Zebra 0/1   Stag 0/1", 1},
      {"Level07", "Stag 0/1   Cow 0/1", 1},  // the zebra's count is shown by the design, not asked for
      {"Level34", "Buffalo 0/2   Cow 0/2\nGiraffe 0/1   Sheep 0 max 2", 2},
      {"Level32", "Pig 0/1   Cow 0/1\nFox 0/1   Deer 0/1\nZebra 0/1   Rabbit 0/1\nElephant 0/5   Hyena 0/1",
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    // A fresh game for each row keeps one level's counters and label out of the next.
    Game game(c.level);
    game.settle();
    EXPECT_EQ(game.get<TextLabel>(std::string(kCard) + "/Text").text, c.reads);
    // The card grows a line's height for each line past the first.
    const UiRect& r = game.get<UiRect>(kCard);
    // One line gives 48, two give 78 and four give 138.
    EXPECT_FLOAT_EQ(r.offsetMax.y - r.offsetMin.y, 48 + 30.0f * static_cast<float>(c.lines - 1));
  }
}

TEST(ObjectiveCard, ColoursTheMapsPreyDecoysCrocodilesAndDrinkingPlacesApartAndSteersToThePrey) {
  Game game("Level01");
  game.settle();
  const ObjectiveCard& card = game.get<ObjectiveCard>(kCard);
  int prey = 0, decoys = 0, crocodiles = 0, drinkingPlaces = 0;
  // Objects without a marker are skipped. The drinking-place tag is tested before the names, and
  // whatever matches no earlier branch must wear the decoy colour, so a new kind of marker needs
  // its own branch here.
  game.engine().scene().forEach([&](SceneObject& o) {
    const MinimapMarker* m = o.find<MinimapMarker>();
    if (!m) return;
    SCOPED_TRACE(o.path());
    if (o.compareTag("Thirst")) {
      ++drinkingPlaces;
      EXPECT_EQ(m->color, game.get<DrinkPrompt>("Player").waterColor) << "a drinking place is water-blue";
      EXPECT_FALSE(m->guide);
    } else if (o.name() == "Stag") {
      ++prey;
      EXPECT_EQ(m->color, card.targetColor);
      EXPECT_TRUE(m->guide);
    } else if (o.name().rfind("Crocodile", 0) == 0) {
      ++crocodiles;
      EXPECT_EQ(m->color, card.dangerColor);
      EXPECT_FALSE(m->guide);
    } else {
      ++decoys;
      EXPECT_EQ(m->color, card.decoyColor);
      EXPECT_FALSE(m->guide);
    }
  });
  EXPECT_EQ(prey, 2);
  EXPECT_GE(decoys, 1);  // the gazelle
  EXPECT_GE(crocodiles, 1);
  // The walk passes silently over a drinking place that has no marker. Comparing with the number
  // of tagged objects is what catches one.
  EXPECT_EQ(drinkingPlaces, static_cast<int>(game.engine().scene().findAllWithTag("Thirst").size()));
  EXPECT_GE(drinkingPlaces, 1);
}

// The test sets the bar's fill directly instead of making the player thirsty, so it covers the
// card's reaction to the bar and not how the water drains.
TEST(VitalCard, BelowAFifthTheCardPulsesRedAndBeepsOncePerPulseUntilTheBarRecovers) {
  Game game("Level01");
  game.settle();
  const std::string card = "Player/HUD/Bars/WaterCard";
  Image& face = game.get<Image>(card);
  const Color calm = face.color;
  const VitalCard& vital = game.get<VitalCard>(card);
  const int before = game.get<AudioSource>(card).oneShotsPlayed();
  EXPECT_FALSE(vital.warning());

  game.get<Image>("Player/HUD/Bars/Water").setFillAmount(0.15f);
  game.frames(1);
  EXPECT_TRUE(vital.warning());
  EXPECT_GT(face.color.r, calm.r + 0.5f) << "red at the start of a pulse";
  // Tracks the lowest red seen, because the exact frame at which the pulse is palest does not
  // matter. The 40 frames pass the middle of a 53-frame pulse yet end before the second one
  // starts.
  float palest = face.color.r;
  for (int i = 0; i < 40; ++i) {
    game.frames(1);
    palest = std::min(palest, face.color.r);
  }
  EXPECT_LT(palest, calm.r + 0.1f) << "it pulses back towards the card's own colour";
  // 1.2 pulses a second at 1/64 s a frame: a pulse is 53 frames, a beep each.
  EXPECT_EQ(game.get<AudioSource>(card).oneShotsPlayed(), before + 1);
  // That makes 1 + 40 + 24 = 65 frames of warning: past the second pulse's start at about 53 and
  // well short of the third's at about 107.
  game.frames(24);
  EXPECT_EQ(game.get<AudioSource>(card).oneShotsPlayed(), before + 2);

  game.get<Image>("Player/HUD/Bars/Water").setFillAmount(0.5f);
  game.frames(1);
  EXPECT_FALSE(vital.warning());
  EXPECT_EQ(face.color, calm);
  // A full second is longer than one pulse, so a card still warning would have beeped again by
  // now.
  game.frames(64);
  EXPECT_EQ(game.get<AudioSource>(card).oneShotsPlayed(), before + 2) << "quiet once recovered";
  // The other cards never warned.
  EXPECT_FALSE(game.get<VitalCard>("Player/HUD/Bars/HealthCard").warning());
}

// Every action has a key that presses its shown button, with that button's
// bindings: one press, one button, even where a toggle's other face shows
// in the same frame; the hidden face refuses a click; a key does nothing
// while the pause menu hides the HUD.
TEST(ActionButtons, EachKeyPressesTheShownButtonOnceAndAHiddenFaceRefusesAClick) {
  Game game("Level01");
  game.settle();
  auto& machine = game.get<AnimationStateMachine>("Player");
  // On by the key, off by the pad's button.
  const struct {
    int key, pad;
    const char* parameter;
    const char *off, *on;
  } toggles[] = {
      {key::Shift, key::PadX, "runBool", "Run", "StopRun"},
      {'c', key::PadLeftShoulder, "creepBool", "Creep", "StopCreep"},
      {'r', key::PadLeftTrigger, "restBool", "Rest", "StopRest"},
      {'z', key::PadRightTrigger, "sleepBool", "Sleep", "StopSleep"},
      {'q', key::PadLeftStick, "roarBool", "Roar", "StopRoar"},
  };
  const std::string buttons = "Player/HUD/Buttons/";
  for (const auto& t : toggles) {
    SCOPED_TRACE(t.parameter);
    EXPECT_FALSE(machine.getBool(t.parameter));
    EXPECT_FALSE(game.click(buttons + t.on)) << "the hidden face took a click";
    EXPECT_FALSE(machine.getBool(t.parameter));
    game.tap(t.key);
    EXPECT_TRUE(machine.getBool(t.parameter)) << "pressed once, not on and off again";
    EXPECT_TRUE(game.at(buttons + t.on).activeSelf());
    EXPECT_FALSE(game.at(buttons + t.off).activeSelf());
    game.frames(4);
    EXPECT_TRUE(machine.getBool(t.parameter)) << "a held key is no new press";
    game.tap(t.pad);
    game.frames(40);
    EXPECT_FALSE(machine.getBool(t.parameter));
    EXPECT_TRUE(game.at(buttons + t.off).activeSelf());
  }
  // The strikes and the jump cut to their states.
  const struct {
    int key;
    const char* state;
  } cuts[] = {{key::Space, "Attack"}, {'f', "PawAttack"},       {'x', "PawAttack"}, {'j', "Jump"},
              {key::PadA, "Attack"},  {key::PadB, "PawAttack"}, {key::PadY, "Jump"}};
  for (const auto& c : cuts) {
    SCOPED_TRACE(c.state);
    game.frames(90);  // the last one played out
    game.tap(c.key);
    EXPECT_EQ(game.state("Player"), c.state);
  }
  // Under the pause menu the HUD takes no key.
  game.frames(90);
  ASSERT_TRUE(game.click("Canvas/GamePlay/GameplayPanel/Pause"));
  game.settle();
  game.tap(key::Shift);
  EXPECT_FALSE(machine.getBool("runBool"));
}

TEST(HudFollowsGameplay, ThePauseMenuHidesTheHudAndResumeBringsItBack) {
  Game game("Level01");
  game.settle();
  const SceneObject& hud = game.at("Player/HUD");
  EXPECT_FLOAT_EQ(GroupSwitches::alphaAt(hud), 1);
  // Shows that the button takes presses before the pause. Without this, the refusal under the menu
  // would prove nothing.
  EXPECT_TRUE(game.click("Player/HUD/Buttons/Jump"));
  ASSERT_TRUE(game.click("Canvas/GamePlay/GameplayPanel/Pause"));
  // The panels need these frames to finish changing over before the group's alpha is read.
  game.settle();
  EXPECT_FLOAT_EQ(GroupSwitches::alphaAt(hud), 0) << "the HUD shows under the pause menu";
  EXPECT_FALSE(game.click("Player/HUD/Buttons/Jump")) << "a hidden button took a press";
  ASSERT_TRUE(game.click("Canvas/PausePanel/Resume"));
  game.settle();
  EXPECT_FLOAT_EQ(GroupSwitches::alphaAt(hud), 1);
  EXPECT_TRUE(game.click("Player/HUD/Buttons/Jump"));
}

}  // namespace
}  // namespace prowl
