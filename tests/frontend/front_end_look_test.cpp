// The front end as a player sees it, read from the draw list of the real
// menu and splash scenes: the level tiles' padlocks, ticks and next mission
// for the stored progress, the briefing card over a dim that takes every
// press off the grid, the loading screen, and the icons on the menu's
// buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "frontend/frontend_rig.h"
#include "game/frontend/goal_words.h"
#include "game/frontend/icons.h"
#include "game/frontend/level_tile.h"
#include "game/frontend/mission_briefing.h"
#include "platform/core/detail_levels.h"
#include "platform/ui/pointer_router.h"
#include "support/drawn_ui.h"

namespace prowl::frontend_test {
namespace {

using test::DrawnUi;

// Builds the path of a mission's tile; the tests call it for 1 to 40 and append "/Icon" or
// "/Number" to reach the parts drawn on it.
std::string tile(int n) { return "Canvas/LevelSelect/Mission" + std::to_string(n); }

// Leaves the menu on the level grid. The first run lets the opening fade pass before Start is
// pressed, the second lets the grid come up, so callers can read or press tiles right away.
void openLevelSelect(FrontEnd& game) {
  game.run(kFade);
  game.click("Canvas/MainPanel/Start");
  game.run(kFade);
}

// Plain mean of the three channels, so (0.2, 0.3, 0.4) gives 0.3. Alpha is left out: a faded plate
// reads as bright as a solid one of the same colour.
float brightness(const Color& c) { return (c.r + c.g + c.b) / 3; }

TEST(FrontEndLook, TilesShowThePadlockTheTickAndTheNextMissionForTheStoredProgress) {
  struct Case {
    int stored;  // "levelscleared"
    int next;    // the tile drawn as the next mission, 0 for none
  };
  // A first run, a player who cleared missions 1 to 5, one who cleared all.
  for (const Case c : {Case{0, 1}, Case{6, 6}, Case{41, 0}}) {
    SCOPED_TRACE("levelscleared " + std::to_string(c.stored));
    FrontEnd game("Menu", {{"levelscleared", c.stored}});
    openLevelSelect(game);
    DrawnUi ui;
    ui.build(game.engine());
    // The stored number is the mission to play next, and 0 counts as 1, so a first run has mission
    // 1 open instead of a fully locked grid. With 6 stored, tiles 1 to 5 are cleared, 6 is next
    // and 7 to 40 are locked; with 41, all forty are cleared and none is next.
    const int kept = c.stored < 1 ? 1 : c.stored;
    for (int n = 1; n <= 40; ++n) {
      SCOPED_TRACE("mission " + std::to_string(n));
      const ScreenRect face = DrawnUi::rectOf(game.engine(), tile(n));
      const ScreenRect icon = DrawnUi::rectOf(game.engine(), tile(n) + "/Icon");
      const bool cleared = n<kept, locked = n> kept;
      // The glyph lookup gives a negative number when the glyph is not drawn there. Each icon is
      // checked for absence as well as presence, so a tile showing two icons at once fails too.
      EXPECT_EQ(ui.glyphAt(icon, icon::kLock) >= 0, locked);
      EXPECT_EQ(ui.glyphAt(icon, icon::kTick) >= 0, cleared);
      EXPECT_EQ(ui.glyphAt(icon, icon::kPlay) >= 0, n == c.next);
      // The tile's number is drawn on it, whatever its state.
      EXPECT_GT(ui.glyphsIn(DrawnUi::rectOf(game.engine(), tile(n) + "/Number")), 0);
      const UiQuad* plate = ui.plateAt(face);
      // Fatal on purpose, as the plate is dereferenced below; it ends the whole test, including
      // the cases still to come.
      ASSERT_NE(plate, nullptr);
      if (locked) {
        // The limits leave a gap between 0.25 and 0.35, so a tile of middling brightness fails in
        // either state and the two stay easy to tell apart.
        EXPECT_LT(brightness(plate->color), 0.25f) << "a locked tile is drawn dark";
      } else {
        EXPECT_GT(brightness(plate->color), 0.35f) << "an open tile is drawn in the button colour";
      }
    }
    // Locked tiles still answer with the lock card, as before.
    if (c.next > 0 && c.next < 40) {
      // The tile after the next mission is the first locked one: 2 on a first run, 7 with 6
      // stored. With all cleared, next is 0 and there is no locked tile to press.
      game.click(tile(c.next + 1));
      EXPECT_TRUE(game.isOpen("Canvas/LockPanel"));
    }
  }
}

TEST(FrontEndLook, TheNextMissionsTilePulsesAndNoOtherTileChanges) {
  FrontEnd game("Menu", {{"levelscleared", 3}});
  openLevelSelect(game);
  std::vector<float> next, cleared;
  DrawnUi ui;
  // Thirty samples 0.05 apart cover 1.5 seconds. The test compares only the lowest and highest
  // brightness seen, so it does not depend on where in its cycle the pulse begins.
  for (int i = 0; i < 30; ++i) {
    game.run(0.05);
    ui.build(game.engine());
    next.push_back(brightness(ui.plateAt(DrawnUi::rectOf(game.engine(), tile(3)))->color));
    cleared.push_back(brightness(ui.plateAt(DrawnUi::rectOf(game.engine(), tile(2)))->color));
  }
  const auto [nLow, nHigh] = std::minmax_element(next.begin(), next.end());
  const auto [cLow, cHigh] = std::minmax_element(cleared.begin(), cleared.end());
  EXPECT_GT(*nHigh - *nLow, 0.03f) << "the next mission's tile does not pulse";
  EXPECT_LT(*nHigh - *nLow, 0.15f) << "the pulse is a flash, not a slight one";
  // Exact equality, with no tolerance: the cleared tile must have the same brightness in every
  // sample. Tile 2 stands here for the tiles that are not next.
  EXPECT_EQ(*cHigh, *cLow);
}

// Quads the object draws at all (a twentieth opaque or more).
int drawnBy(const DrawnUi& ui, const SceneObject& o) {
  int n = 0;
  for (const UiQuad& q : ui.list().quads) n += q.owner == &o && q.color.a >= 0.05f;
  return n;
}

TEST(FrontEndLook, TheBriefingIsACardOverADimThatTakesEveryPressOffTheGridWithOneBack) {
  FrontEnd game("Menu", {{"levelscleared", 6}});
  openLevelSelect(game);
  game.click(tile(6));
  game.run(kFade);
  Engine& e = game.engine();
  EXPECT_EQ(game.text("Canvas/AcceptPanel/Mission"), "Mission 6");
  EXPECT_EQ(game.text("Canvas/AcceptPanel/Goal"), std::string(icon::kPaw) + "  Hunt 1 cow.");
  // The card reads as one sentence: the designed briefing keeps its text
  // but is not drawn under the goal.
  EXPECT_EQ(game.text("Canvas/AcceptPanel/Briefing"), "Mission six Objective");
  {
    DrawnUi shown;
    shown.build(e);
    EXPECT_EQ(drawnBy(shown, game.at("Canvas/AcceptPanel/Briefing")), 0);
    EXPECT_EQ(shown.readableGlyphsIn(DrawnUi::rectOf(e, "Canvas/AcceptPanel/Goal")), 10)
        << "the paw, the words and the stop";
  }

  // No press anywhere on the grid reaches a tile; the card's two buttons lie
  // on the card.
  PointerRouter& pointers = game.runtime().pointers();
  pointers.setScreenSize(DrawnUi::kWidth, DrawnUi::kHeight);
  for (int n = 1; n <= 40; ++n) {
    const ScreenRect r = DrawnUi::rectOf(e, tile(n));
    for (const auto& [x, y] :
         {std::pair{r.left + 4, r.bottom + 4}, std::pair{(r.left + r.right) / 2, (r.bottom + r.top) / 2},
          std::pair{r.right - 4, r.top - 4}}) {
      const Component* hit = pointers.targetAt(x, y);
      EXPECT_TRUE(hit == nullptr || &hit->object() == &game.at("Canvas/AcceptPanel/Play") ||
                  &hit->object() == &game.at("Canvas/AcceptPanel/Cancel"))
          << "a press at " << x << ", " << y << " on mission " << n << " reaches " << hit->object().path();
    }
  }
  const ScreenRect card = DrawnUi::rectOf(e, "Canvas/AcceptPanel/Card");
  for (const char* b : {"Canvas/AcceptPanel/Play", "Canvas/AcceptPanel/Cancel"}) {
    const ScreenRect r = DrawnUi::rectOf(e, b);
    EXPECT_TRUE(r.left >= card.left && r.right <= card.right && r.bottom >= card.bottom && r.top <= card.top)
        << b << " hangs off the card";
  }

  // Exactly one "Back" reads clearly: every other label saying so is hidden
  // under the dim (or not drawn at all).
  DrawnUi ui;
  ui.build(e);
  int readable = 0;
  e.scene().forEach([&](SceneObject& o) {
    const auto* label = o.find<TextLabel>();
    if (!label || label->text != "Back" || !o.activeInHierarchy()) return;
    const ScreenRect r = DrawnUi::rectOf(e, o.path());
    int last = -1;
    for (std::size_t i = 0; i < ui.list().quads.size(); ++i) {
      const UiQuad& q = ui.list().quads[i];
      if (q.texture == UiTexture::FontAtlas && q.color.a >= 0.5f && r.contains(q.rect.left, q.rect.bottom))
        last = static_cast<int>(i);
    }
    if (last >= 0 &&
        !ui.coveredAfter(static_cast<std::size_t>(last), (r.left + r.right) / 2, (r.bottom + r.top) / 2))
      ++readable;
  });
  EXPECT_EQ(readable, 1);

  // Back leaves the grid as it was, and its tiles take presses again.
  game.click("Canvas/AcceptPanel/Cancel");
  game.run(kFade);
  // A mission without a designed briefing shows none, rather than the last
  // mission's: the label keeps that text, but it is not drawn.
  game.prefs().set("levelscleared", 41);
  game.click(tile(20));
  game.run(kFade);
  EXPECT_EQ(game.text("Canvas/AcceptPanel/Briefing"), "Mission six Objective");
  ui.build(e);
  EXPECT_EQ(drawnBy(ui, game.at("Canvas/AcceptPanel/Briefing")), 0);
  EXPECT_EQ(game.text("Canvas/AcceptPanel/Mission"), "Mission 20");
  game.click("Canvas/AcceptPanel/Cancel");
  game.run(kFade);
  const ScreenRect seven = DrawnUi::rectOf(e, tile(7));
  const Component* hit = pointers.targetAt((seven.left + seven.right) / 2, (seven.bottom + seven.top) / 2);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(&hit->object(), &game.at(tile(7)));
}

TEST(FrontEndLook, TheLoadingScreenHidesEverythingBehindItAndItsPartsDoNotOverlap) {
  FrontEnd game("Menu", {{"levelscleared", 6}});
  openLevelSelect(game);
  game.click(tile(2));
  game.run(kFade);
  game.click("Canvas/AcceptPanel/Play");
  game.run(kFade);
  Engine& e = game.engine();
  EXPECT_EQ(game.text("Canvas/LoadingPanel/Goal"), std::string(icon::kPaw) + "  Hunt 2 stags.");
  DrawnUi ui;
  ui.build(e);
  // The screen is opaque and drawn over the menu; what comes after it is
  // the card and what lies on it.
  const ScreenRect screen = DrawnUi::rectOf(e, "Canvas/LoadingPanel/Screen");
  const ScreenRect card = DrawnUi::rectOf(e, "Canvas/LoadingPanel/Card");
  std::size_t from = ui.list().quads.size();
  for (std::size_t i = 0; i < ui.list().quads.size(); ++i)
    if (ui.list().quads[i].rect == screen && ui.list().quads[i].color.a >= 0.999f) from = i;
  ASSERT_LT(from, ui.list().quads.size()) << "no opaque loading screen is drawn";
  for (std::size_t i = from + 1; i < ui.list().quads.size(); ++i) {
    const ScreenRect& q = ui.list().quads[i].rect;
    EXPECT_TRUE(q.left >= card.left && q.right <= card.right && q.bottom >= card.bottom && q.top <= card.top)
        << "quad " << i << " is drawn outside the loading card";
  }
  // Title, goal, bar and percentage each keep to a band of their own.
  const std::vector<std::string> parts = {"Title", "Goal", "Track", "Percent"};
  for (std::size_t a = 0; a < parts.size(); ++a)
    for (std::size_t b = a + 1; b < parts.size(); ++b) {
      const ScreenRect ra = DrawnUi::rectOf(e, "Canvas/LoadingPanel/" + parts[a]);
      const ScreenRect rb = DrawnUi::rectOf(e, "Canvas/LoadingPanel/" + parts[b]);
      EXPECT_TRUE(ra.top <= rb.bottom || rb.top <= ra.bottom) << parts[a] << " overlaps " << parts[b];
    }
}

TEST(FrontEndLook, TheSoundButtonShowsASpeakerThatFallsSilentWithTheSound) {
  FrontEnd game("Menu");
  game.run(kFade);
  const ScreenRect icon = DrawnUi::rectOf(game.engine(), "Canvas/MainPanel/Sound/Icon");
  DrawnUi ui;
  ui.build(game.engine());
  EXPECT_GE(ui.glyphAt(icon, icon::kSpeakerOn), 0);
  EXPECT_LT(ui.glyphAt(icon, icon::kSpeakerOff), 0);
  game.click("Canvas/MainPanel/Sound");
  game.run(0.1);
  ui.build(game.engine());
  EXPECT_LT(ui.glyphAt(icon, icon::kSpeakerOn), 0);
  EXPECT_GE(ui.glyphAt(icon, icon::kSpeakerOff), 0);
  // "vol" works the other way round from its name: 1 is stored when the sound goes off, and a menu
  // with nothing stored starts with the speaker on.
  EXPECT_EQ(game.prefs().get("vol"), 1);
}

TEST(FrontEndLook, TheLinkAndSmallButtonsShowIconsOfTheIconFontNotStandIns) {
  FrontEnd game("Menu");
  game.run(kFade);
  DrawnUi ui;
  ui.build(game.engine());
  for (const char* b : {"Twitter", "Facebook", "Advert", "MoreApps", "Quit", "Settings"}) {
    SCOPED_TRACE(b);
    // The expected glyph is taken from the label itself, so this does not fix which icon a button
    // has, only that the icon asked for is the one drawn.
    const std::string glyph = game.text(std::string("Canvas/MainPanel/") + b + "/Glyph");
    EXPECT_GE(
        ui.glyphAt(DrawnUi::rectOf(game.engine(), std::string("Canvas/MainPanel/") + b + "/Glyph"), glyph),
        0);
    EXPECT_LT(ui.glyphAt(DrawnUi::rectOf(game.engine(), std::string("Canvas/MainPanel/") + b), "?"), 0)
        << "a stand-in is drawn for a glyph the fonts lack";
    EXPECT_GT(ui.glyphsIn(DrawnUi::rectOf(game.engine(), std::string("Canvas/MainPanel/") + b + "/Caption")),
              2);
  }
}

TEST(FrontEndLook, SettingsSelectTheQualityPresetAndLightTheChosenOne) {
  FrontEnd game("Menu");
  game.run(kFade);
  game.click("Canvas/MainPanel/Settings");
  game.run(kFade);
  struct Case {
    const char* button;
    int preset;
  };
  // The order is low, high, medium so that the second and third presses must each change the
  // preset, whichever one was active at the start.
  for (const Case c : {Case{"LowQuality", 0}, Case{"HighQuality", 2}, Case{"MedQuality", 1}}) {
    SCOPED_TRACE(c.button);
    game.click(std::string("Canvas/SettingsPanel/") + c.button);
    game.run(0.05);
    EXPECT_EQ(game.engine().quality().current(), c.preset);
    DrawnUi ui;
    ui.build(game.engine());
    for (const char* other : {"LowQuality", "MedQuality", "HighQuality"}) {
      const UiQuad* plate =
          ui.plateAt(DrawnUi::rectOf(game.engine(), std::string("Canvas/SettingsPanel/") + other));
      ASSERT_NE(plate, nullptr);
      // All three plates are checked after each press, so a button that stays lit once another is
      // chosen fails as well.
      EXPECT_EQ(brightness(plate->color) > 0.5f, std::string(other) == c.button) << other;
    }
  }
  game.click("Canvas/SettingsPanel/Back");
  game.run(kFade);
  EXPECT_FALSE(game.isOpen("Canvas/SettingsPanel"));
  EXPECT_EQ(game.alpha("Canvas/SettingsPanel"), 0);
}

TEST(FrontEndLook, TheSplashDrawsItsLogoAndABarThatFillsOverTheWait) {
  FrontEnd game("Splash");
  game.run(0.1);
  DrawnUi ui;
  ui.build(game.engine());
  EXPECT_GE(ui.glyphAt(DrawnUi::rectOf(game.engine(), "Canvas/Logo"), icon::kPaw), 0);
  EXPECT_GT(ui.glyphsIn(DrawnUi::rectOf(game.engine(), "Canvas/Title")), 4);
  // Reads the bar anew at each call, so the same lambda gives the early and the later value.
  const auto fill = [&] { return game.on<Image>("Canvas/Progress").fillAmount(); };
  const float early = fill();
  game.run(1.4);
  const float later = fill();
  EXPECT_LT(early, 0.1f);
  // 0.1 and 1.4 seconds have run by now, 1.5 of a wait of 3, so the bar should be half full.
  EXPECT_NEAR(later, 1.5f / 3, 0.05f);
  ui.build(game.engine());
  const ScreenRect track = DrawnUi::rectOf(game.engine(), "Canvas/Progress");
  bool drawnPart = false;
  // Looks for a quad that starts exactly at the left edge of the bar and ends between 40% and 60%
  // of its width. A full-width background quad ends at 100% and so cannot pass for the fill.
  for (const UiQuad& q : ui.list().quads)
    drawnPart = drawnPart || (q.rect.left == track.left && q.rect.right > track.left + track.width() * 0.4f &&
                              q.rect.right < track.left + track.width() * 0.6f);
  EXPECT_TRUE(drawnPart) << "the bar is not drawn half full";
}

TEST(GoalWords, TheLockCardSaysWhichMissionsStandBetweenThePlayerAndALockedOne) {
  struct Case {
    int mission, stored;
    const char* hint;
  };
  // The range runs from the stored mission, at least 1, to the one before the locked tile: mission
  // 9 with 6 stored gives 6 to 8. When both ends meet, as with 8 stored, the hint names a single
  // mission; when the mission is already open it is empty.
  const Case cases[] = {
      {9, 8, "Clear mission 8 to unlock it."},
      {9, 6, "Clear missions 6 to 8 to unlock it."},
      {2, 0, "Clear mission 1 to unlock it."},
      {3, 0, "Clear missions 1 to 2 to unlock it."},
      {9, 9, ""},
      {1, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(unlockHintFor(c.mission, c.stored), c.hint) << c.mission << " at " << c.stored;
  // On the card, as the player presses the locked tile.
  FrontEnd game("Menu", {{"levelscleared", 6}});
  openLevelSelect(game);
  game.click(tile(9));
  game.run(kFade);
  EXPECT_EQ(game.text("Canvas/LockPanel/Hint"), "Clear missions 6 to 8 to unlock it.");
}

TEST(GoalWords, EveryMissionsObjectiveReadsAsAPlayerWouldSayIt) {
  struct Case {
    int mission;
    const char* words;
  };
  // Covers the forms that are easy to get wrong: one against several, "deer" unchanged, "foxes"
  // and "buffaloes" with -es, commas with "and" before the last item, and a limit on animals to
  // spare. 0 and 41 lie just outside the forty missions and give no words.
  const Case cases[] = {
      {1, "Hunt 1 stag"},
      {2, "Hunt 2 stags"},
      {5, "Hunt 1 zebra and 1 stag"},
      {7, "Hunt 1 stag and 1 cow"},  // the zebra is counted, not asked for
      {10, "Hunt 1 zebra, 1 stag, 1 cow and 1 pig"},
      {12, "Hunt 5 pigs"},
      {33, "Hunt 3 deer"},
      {30, "Hunt 2 buffaloes and 1 elephant"},
      {34, "Hunt 2 buffaloes, 2 cows and 1 giraffe; spare the sheep: 2 at most"},
      {38, "Hunt 5 foxes"},
      {0, ""},
      {41, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(missionGoalInWords(c.mission), c.words) << "mission " << c.mission;
}

}  // namespace
}  // namespace prowl::frontend_test
