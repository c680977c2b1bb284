// The house advert in a real level, as a player's taps meet it: its Close
// lies clear of every button of the panel it covers, a tap just after it
// closes never reaches the panel below, a newcomer meets none before the
// first cleared mission, and Enter resumes only from an open pause panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/flow_rig.h"
#include "game/flow/flow_state.h"
#include "platform/ui/pointer_router.h"
#include "platform/ui/ui_drawing.h"

namespace prowl::flow_test {
namespace {

constexpr const char* kPause = "Canvas/PausePanel";
constexpr const char* kCleared = "Canvas/LevelClearedPanel";
constexpr const char* kGameOver = "Canvas/GameOverPanel";
constexpr const char* kClose = "HouseAdvert/Close";

// The gap a thumb aimed at one button needs to miss the other: about a
// finger's width on a phone at its smallest interface scale.
constexpr float kApart = 32;

float gapBetween(const ScreenRect& a, const ScreenRect& b) {
  const float dx = std::max(a.left - b.right, b.left - a.right);
  const float dy = std::max(a.bottom - b.top, b.bottom - a.top);
  return std::max(dx, dy);  // negative when they overlap
}

// A player's finger through the window's router, at a button's middle.
void tapAt(Game& game, const ScreenRect& r) {
  PointerRouter& p = game.runtime().pointers();
  const float x = (r.left + r.right) / 2, y = (r.bottom + r.top) / 2;
  p.pointerDown(1, x, y);
  game.frames(1);
  p.pointerUp(1, x, y);
  game.frames(1);
}

ScreenRect rectOf(Game& game, std::string_view path) {
  PointerRouter& p = game.runtime().pointers();
  return uiRectOf(game.at(path), p.screenWidth(), p.screenHeight());
}

void openPanel(Game& game, const char* panel) {
  FlowState& f = flowState(game.engine());
  if (panel == kPause) f.gamePaused = true;
  if (panel == kCleared) f.levelCleared = true;
  if (panel == kGameOver) f.gameOver = true;
}

TEST(AdvertRules, CloseStandsApartFromEveryButtonOfThePanelItCovers) {
  // The desktop window and the layout of a phone held sideways.
  const struct { float width, height; } screens[] = {{1280, 720}, {1000, 560}, {900, 560}};
  for (const auto& screen : screens) {
    for (const char* panel : {kPause, kCleared, kGameOver}) {
      SCOPED_TRACE(std::string(panel) + " at " + std::to_string(screen.width));
      Game game("Level01", "always");
      game.runtime().pointers().setScreenSize(screen.width, screen.height);
      AdvertSettings s = game.advertService().settings();
      s.closeAfterSeconds = 30;
      game.advertService().setSettings(s);
      game.settle();
      openPanel(game, panel);
      game.settle();
      ASSERT_TRUE(game.advertService().showing());
      ASSERT_TRUE(game.shown(panel));
      const ScreenRect close = rectOf(game, kClose);
      int buttons = 0;
      const auto check = [&](const SceneObject& o, const auto& self) -> void {
        if (const Button* b = o.find<Button>(); b && b->acceptsClicks()) {
          ++buttons;
          EXPECT_GE(gapBetween(close, rectOf(game, o.path())), kApart) << o.path();
        }
        for (const auto& child : o.children()) self(*child, self);
      };
      check(game.at(panel), check);
      EXPECT_GE(buttons, 2);
      // A tap on Close reaches Close, not what lies under it.
      EXPECT_EQ(
          game.runtime().pointers().targetAt((close.left + close.right) / 2, (close.bottom + close.top) / 2),
          &game.get<Button>(kClose));
    }
  }
}

TEST(AdvertRules, ATapWithinFourTenthsOfASecondOfTheAdvertClosingIsSwallowed) {
  const struct {
    const char* name;
    bool closedByTap;  // else it closes itself
    int framesAfter;   // of 1/64 s, between the close and the tap on Resume
    bool resumed;
  } cases[] = {
      {"tap on Resume in the next frame after Close", true, 0, false},
      {"0.2 s after Close", true, 13, false},
      {"0.36 s after Close", true, 23, false},
      {"0.45 s after Close", true, 29, true},
      {"just after the advert closed itself", false, 0, false},
      {"0.3 s after it closed itself", false, 19, false},
      {"0.5 s after it closed itself", false, 32, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game game("Level01", "always");
    game.runtime().pointers().setScreenSize(1280, 720);
    // Shown at the pause, over the panel as it opens; it closes itself once
    // the panel is open, or waits for its Close.
    AdvertSettings s = game.advertService().settings();
    s.closeAfterSeconds = c.closedByTap ? 30 : 0.5;
    game.advertService().setSettings(s);
    game.settle();
    game.tap(key::Escape);
    game.settle();
    ASSERT_TRUE(game.advertService().showing());
    ASSERT_TRUE(game.shown(kPause));
    if (c.closedByTap) {
      tapAt(game, rectOf(game, kClose));
    } else {
      while (game.advertService().showing()) game.frames(1);
    }
    ASSERT_FALSE(game.advertService().showing());
    EXPECT_TRUE(game.advertService().swallowing());
    game.frames(c.framesAfter);
    const ScreenRect resume = rectOf(game, "Canvas/PausePanel/Resume");
    tapAt(game, resume);
    EXPECT_EQ(!flowState(game.engine()).gamePaused, c.resumed);
    EXPECT_EQ(errors(), 0);
  }
}

TEST(AdvertRules, TheHouseAdvertWaitsForThePlayersFirstClearedMission) {
  const struct {
    int levelsCleared;  // -1: never stored
    int shownAtGameOver;
  } cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 1}, {7, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levelsCleared);
    app::RuntimeOptions o;
    o.adverts = app::houseAdverts();
    o.adverts.readiness = {AdvertReadiness::Kind::Always, 0};
    app::GameRuntime rt(project(), std::move(o));
    Log::setEcho(false);
    if (c.levelsCleared >= 0) rt.engine().prefs().set("levelscleared", c.levelsCleared);
    std::vector<SceneError> errors;
    ASSERT_TRUE(rt.start("Level01", errors));
    for (int i = 0; i < kSettleFrames; ++i) rt.engine().frame(kFrame);
    flowState(rt.engine()).gameOver = true;
    for (int i = 0; i < kSettleFrames; ++i) rt.engine().frame(kFrame);
    EXPECT_EQ(rt.adverts().shownCount(), c.shownAtGameOver);
  }
  // A newcomer's first clear: no advert over it, and the next round may have one.
  app::RuntimeOptions o;
  o.adverts = app::houseAdverts();
  o.adverts.readiness = {AdvertReadiness::Kind::Always, 0};
  app::GameRuntime rt(project(), std::move(o));
  std::vector<SceneError> errors;
  ASSERT_TRUE(rt.start("Level01", errors));
  for (int i = 0; i < kSettleFrames; ++i) rt.engine().frame(kFrame);
  flowState(rt.engine()).levelCleared = true;
  for (int i = 0; i < kSettleFrames; ++i) rt.engine().frame(kFrame);
  EXPECT_EQ(rt.engine().prefs().get("levelscleared"), 2);
  EXPECT_EQ(rt.adverts().shownCount(), 0) << "the first clear's own panel comes without one";
  EXPECT_TRUE(rt.adverts().ready()) << "from then on the usual pacing holds";
}

TEST(AdvertRules, EnterPressesResumeOnlyWhileThePausePanelIsOpenToTaps) {
  const struct {
    const char* name;
    const char* panel;  // opened first, or null for playing
    bool advert;        // one shows over it
    bool resumed;
  } cases[] = {
      {"playing: Enter does nothing", nullptr, false, false},
      {"paused: Enter resumes", kPause, false, true},
      {"paused under an advert: Enter does nothing", kPause, true, false},
      {"game over: Enter does nothing", kGameOver, false, false},
      {"level cleared: Enter does nothing", kCleared, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game game("Level01", c.advert ? "always" : "never");
    game.runtime().pointers().setScreenSize(1280, 720);
    if (c.advert) {
      AdvertSettings s = game.advertService().settings();
      s.closeAfterSeconds = 30;
      game.advertService().setSettings(s);
    }
    game.settle();
    if (c.panel) openPanel(game, c.panel);
    game.settle();
    const float scaleBefore = game.engine().clock().scale();
    game.tap(key::Return);
    game.settle();
    FlowState& f = flowState(game.engine());
    if (c.resumed) {
      EXPECT_FALSE(f.gamePaused);
      EXPECT_FLOAT_EQ(game.engine().clock().scale(), 1);
      EXPECT_FLOAT_EQ(game.canvasAlpha(), 1) << "the button's second binding ran too";
      EXPECT_TRUE(game.shown("Canvas/GamePlay/GameplayPanel"));
    } else {
      EXPECT_EQ(f.gamePaused, c.panel == kPause);
      EXPECT_FLOAT_EQ(game.engine().clock().scale(), scaleBefore);
      if (c.panel) {
        EXPECT_TRUE(game.shown(c.panel));
      }
    }
  }
  // Escape is still the pause request, and Enter then resumes.
  Game game("Level01");
  game.runtime().pointers().setScreenSize(1280, 720);
  game.settle();
  game.tap(key::Escape);
  game.settle();
  EXPECT_TRUE(flowState(game.engine()).gamePaused);
  game.tap(key::Return);
  EXPECT_FALSE(flowState(game.engine()).gamePaused);
  EXPECT_EQ(errors(), 0);
}

}  // namespace
}  // namespace prowl::flow_test
