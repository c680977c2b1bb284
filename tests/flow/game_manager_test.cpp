// The level flow manager on the level shell: pause, outcomes, progress,
// quality buttons and a level whose Manager reference was left empty.
#include "game/flow/game_manager.h"
#include "game/flow/flow_state.h"

#include <gtest/gtest.h>

#include <string>

#include "flow/flow_rig.h"
#include "platform/window/sdl_input.h"

namespace prowl::flow_test {
namespace {

// Scene paths shared by the tests below. Reusing these constants matters where the precedence test
// compares panel pointers.
constexpr const char* kGameplay = "Canvas/GamePlay/GameplayPanel";
constexpr const char* kPause = "Canvas/PausePanel";
constexpr const char* kCleared = "Canvas/LevelClearedPanel";
constexpr const char* kGameOver = "Canvas/GameOverPanel";

// Runs two pauses per case on one game, since a once-only guard that is not re-armed by resuming
// would pass the first round and fail the second.
TEST(GameManager, EachPauseFreezesMutesAndOpensThePausePanelAndResumeUndoesIt) {
  const struct {
    const char* name;
    const char* adverts;
    bool byButton;  // the pause button rather than escape
    int vol;        // -1: never stored
    float volumeAfterResume;
    int advertsPerPause;
  } cases[] = {
      {"escape, advert ready, sound switch never touched", "always", false, -1, 1, 1},
      {"pause button, no advert ready, sound on", "never", true, 0, 1, 0},
      {"escape, sound off stays muted", "always", false, 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game game("Level01", c.adverts);
    // Written after the level has started but before its first frame. A negative vol leaves the
    // key absent, which must count as sound on.
    if (c.vol >= 0) game.prefs().set("vol", c.vol);
    game.settle();
    ASSERT_TRUE(game.shown(kGameplay));

    for (int pause = 1; pause <= 2; ++pause) {
      SCOPED_TRACE(pause);
      if (c.byButton) {
        ASSERT_TRUE(game.click(std::string(kGameplay) + "/Pause"));
        // A click runs no frame by itself, while tap runs one with the key down. Both ways
        // therefore reach the checks after exactly one frame.
        game.frames(1);
      } else {
        game.tap(key::Escape);
      }
      EXPECT_TRUE(flowState(game.engine()).gamePaused);
      // The clock is slowed to almost nothing but not to 0. The 20 settling frames advance scaled
      // time by about 3 microseconds, so the pause panel can open only if its fade does not follow
      // the scaled clock.
      EXPECT_FLOAT_EQ(game.engine().clock().scale(), 0.00001f);
      EXPECT_FLOAT_EQ(game.engine().listener().masterVolume(), 0);
      EXPECT_TRUE(game.engine().input().pointerVisible());
      EXPECT_FALSE(game.engine().input().pointerLocked());
      // The canvas is hidden at once, one frame after the pause, while the panels still need their
      // fade and are checked after settling.
      EXPECT_FLOAT_EQ(game.canvasAlpha(), 0);
      game.settle();
      EXPECT_TRUE(game.shown(kPause));
      EXPECT_EQ(game.state(kGameplay), "Closed");
      EXPECT_FALSE(game.takesInput(kGameplay));
      // The log is not cleared between rounds, so the total equals the round number. A line logged
      // in each paused frame would give about 20 per round.
      EXPECT_EQ(lines("Pause"), pause) << "once per pause, however long it lasts";
      EXPECT_EQ(game.prefs().get("Pause"), 1);
      // The rig closes an advert after 0.05 seconds, so one from the first round is gone before
      // the second and each pause can show its own.
      EXPECT_EQ(game.advertService().shownCount(), pause * c.advertsPerPause);
      if (pause == 1) {
        // Matches the report's text for the panel as a whole, so the order of the keys and the
        // compact form are part of what is checked.
        EXPECT_NE(section("panels", game.engine())
                      .find(R"({"path":"Canvas/PausePanel","isOpen":true,"state":"Open","takesInput":true})"),
                  std::string::npos)
            << section("panels", game.engine());
      }

      ASSERT_TRUE(game.click(std::string(kPause) + "/Resume"));
      // These checks follow the click with no frame between, so the button's own handlers must do
      // the work. pauseOnce has to be true again here, or the next pause would not be announced.
      EXPECT_FALSE(flowState(game.engine()).gamePaused);
      EXPECT_TRUE(flowState(game.engine()).pauseOnce);
      EXPECT_FLOAT_EQ(game.engine().clock().scale(), 1);
      // Resuming restores what the sound preference says, not simply full volume: with vol at 0
      // the level stays muted.
      EXPECT_FLOAT_EQ(game.engine().listener().masterVolume(), c.volumeAfterResume);
      EXPECT_FLOAT_EQ(game.canvasAlpha(), 1) << "the resume button shows the canvas again";
      game.settle();
      EXPECT_TRUE(game.shown(kGameplay));
      EXPECT_EQ(game.state(kPause), "Closed");
      // Checked again after 20 frames, in case the manager slows the clock once more after the
      // resume.
      EXPECT_FLOAT_EQ(game.engine().clock().scale(), 1);
    }
    EXPECT_EQ(errors(), 0);
  }
}

// The event starts zeroed, and only the type and the window event code are filled in.
SDL_Event windowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

// Switching to another app or tab, or shrinking the window away, is
// looking away from the level: it pauses as escape does. Other window
// events leave the level running.
TEST(GameManager, LookingAwayFromTheWindowPausesTheLevel) {
  const struct {
    const char* name;
    Uint8 event;
    bool pauses;
  } cases[] = {
      {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, true}, {"hidden", SDL_WINDOWEVENT_HIDDEN, true},
      {"minimised", SDL_WINDOWEVENT_MINIMIZED, true},   {"focus gained", SDL_WINDOWEVENT_FOCUS_GAINED, false},
      {"moved", SDL_WINDOWEVENT_MOVED, false},          {"exposed", SDL_WINDOWEVENT_EXPOSED, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game game("Level01");
    // Declared after the game so that it is destroyed first, as it is handed the game's input and
    // pointers.
    SdlInput events(game.engine().input(), &game.runtime().pointers(), 1280, 720);
    game.settle();
    ASSERT_TRUE(game.shown(kGameplay));
    events.handle(windowEvent(c.event));
    // Handling the event comes first and the flow state is read after a frame, which gives the
    // manager its turn to act on it.
    game.frames(1);
    EXPECT_EQ(flowState(game.engine()).gamePaused, c.pauses);
    game.settle();
    EXPECT_EQ(game.shown(kPause), c.pauses);
    EXPECT_EQ(game.shown(kGameplay), !c.pauses);
    EXPECT_FLOAT_EQ(game.engine().clock().scale(), c.pauses ? 0.00001f : 1);
    EXPECT_EQ(lines("Pause"), c.pauses ? 1 : 0);
    // Looking away once is one pause, not one a frame.
    game.settle();
    EXPECT_EQ(lines("Pause"), c.pauses ? 1 : 0);
  }
}

// The player looks away from the pause panel and the level is replayed
// meanwhile (or a load they started finishes): it must not start without
// them. Back before the load, it starts as ever.
TEST(GameManager, ALevelThatLoadsWhileThePlayerIsAwayStartsPaused) {
  for (const bool backBeforeTheLoad : {false, true}) {
    SCOPED_TRACE(backBeforeTheLoad ? "back before the load" : "still away");
    Game game("Level01");
    SdlInput events(game.engine().input(), &game.runtime().pointers(), 1280, 720);
    game.settle();
    events.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    game.settle();
    ASSERT_TRUE(game.shown(kPause));
    ASSERT_TRUE(game.click(std::string(kPause) + "/Replay"));
    if (backBeforeTheLoad) events.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    // Taken after the first pause has been logged, so the difference below counts new lines alone.
    const int pausesBefore = lines("Pause");
    // The menu actions' second, the load, then the new level's first frames.
    game.frames(64 + 120);
    // The replayed level has the same name as the old one, so this does not prove a reload. The
    // later checks do: a new pause line when the player is away, and an unpaused level when they
    // came back.
    ASSERT_EQ(game.engine().scene().name(), "Level01");
    EXPECT_EQ(flowState(game.engine()).gamePaused, !backBeforeTheLoad);
    EXPECT_EQ(game.shown(kPause), !backBeforeTheLoad);
    EXPECT_EQ(game.shown(kGameplay), backBeforeTheLoad);
    // The new level's own first pause, which the old one could not log again.
    EXPECT_EQ(lines("Pause") - pausesBefore, backBeforeTheLoad ? 0 : 1);
  }
}

// Flags are set directly on the flow state, which can raise several at once. One row uses the
// escape key instead, to show that pausing during game over does not replace its panel.
TEST(GameManager, GameOverOutranksLevelClearedWhichOutranksPause) {
  const struct {
    const char* name;
    bool gameOver, levelCleared, paused, escape;
    const char* panel;
    // The expected scale depends on how the pause came about. With the three flags raised by hand
    // game over runs at 1, whereas escape slows the clock although the game over panel still wins.
    float timeScale;
    const char* line;
  } cases[] = {
      {"all three raised", true, true, true, false, kGameOver, 1, "gameisover"},
      {"cleared and paused", false, true, true, false, kCleared, 0.00001f, "Inside level cleared"},
      {"paused", false, false, true, false, kPause, 0.00001f, "Pause"},
      {"escape during game over", true, false, false, true, kGameOver, 0.00001f, "gameisover"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game game("Level01", "always");
    game.settle();
    // The three flags are set before the next frame, so the manager meets them together and has to
    // choose.
    flowState(game.engine()).gameOver = c.gameOver;
    flowState(game.engine()).levelCleared = c.levelCleared;
    flowState(game.engine()).gamePaused = c.paused;
    if (c.escape) game.tap(key::Escape);
    game.settle();
    // The second settling brings the total to 40 frames, about 0.6 seconds. An advert closes after
    // 0.05 and is ready again, so a branch that asked for one repeatedly would push the count
    // above 1.
    game.settle();

    for (const char* panel : {kGameOver, kCleared, kPause}) {
      SCOPED_TRACE(panel);
      // Compares pointers, not text. It works because the table and this list use the same
      // constants; an equal path typed out as a literal might have another address.
      EXPECT_EQ(game.shown(panel), panel == c.panel);
    }
    EXPECT_EQ(game.state(kGameplay), "Closed");
    EXPECT_FLOAT_EQ(game.canvasAlpha(), 0);
    EXPECT_FLOAT_EQ(game.engine().clock().scale(), c.timeScale);
    EXPECT_FLOAT_EQ(game.engine().listener().masterVolume(), 0);
    EXPECT_EQ(flowState(game.engine()).gamePaused, c.paused || c.escape);
    // The text is compared through std::string here, because the literals in this list and in the
    // table need not share an address.
    for (const char* line : {"gameisover", "Inside level cleared", "Pause"})
      EXPECT_EQ(lines(line), line == std::string(c.line) ? 1 : 0) << line;
    EXPECT_EQ(game.prefs().get("GameOver"), c.gameOver ? 1 : 0);
    EXPECT_EQ(game.advertService().shownCount(), 1)
        << "one advert for the outcome, though one is always ready";
    EXPECT_EQ(errors(), 0);
  }
}

// Clearing level N stores N + 1 if that is more than the stored value. Level01 over 1 gives 2 and
// sets LevelClear to 1; over 2 or 5 the value stays and LevelClear is 0. Level40 over 1 jumps
// straight to 41.
TEST(GameManager, ALevelClearStoresProgressOnlyWhenItRaisesIt) {
  const struct {
    const char* scene;
    int stored;  // -1: never stored
    int levelsCleared;
    int levelClear;
  } cases[] = {
      {"Level01", -1, 2, 1}, {"Level01", 1, 2, 1},  {"Level01", 2, 2, 0},
      {"Level01", 5, 5, 0},  {"Level40", 1, 41, 1}, {"Level40", 40, 41, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " over " + std::to_string(c.stored));
    Game game(c.scene);
    if (c.stored >= 0) game.prefs().set("levelscleared", c.stored);
    // Locked beforehand so that the unlocked pointer checked below is a change made by the level
    // clear, not the starting state.
    game.engine().input().setPointerLocked(true);
    game.settle();
    flowState(game.engine()).levelCleared = true;
    game.settle();

    EXPECT_EQ(game.prefs().get("levelscleared"), c.levelsCleared);
    EXPECT_EQ(game.prefs().get("LevelClear"), c.levelClear);
    EXPECT_TRUE(game.shown(kCleared));
    EXPECT_EQ(game.state(kGameplay), "Closed");
    EXPECT_FLOAT_EQ(game.engine().clock().scale(), 0.00001f);
    EXPECT_TRUE(game.engine().input().pointerVisible());
    EXPECT_FALSE(game.engine().input().pointerLocked());
    EXPECT_EQ(lines("Inside level cleared"), 1);
    EXPECT_EQ(game.advertService().shownCount(), 0) << "none was ready";
    EXPECT_EQ(errors(), 0);
  }
}

TEST(GameManager, QualityButtonsInThePauseMenusSettingsSelectTheirPresets) {
  Game game("Level01");
  game.settle();
  ASSERT_TRUE(game.click(std::string(kGameplay) + "/Pause"));
  game.settle();
  ASSERT_TRUE(game.click("Canvas/PausePanel/Settings"));
  // A panel refuses clicks until its fade has finished and its input follows, so each opening is
  // settled before the next click.
  game.settle();
  const struct {
    const char* button;
    int preset;
  } cases[] = {{"LowQuality", 0}, {"MedQuality", 1}, {"HighQuality", 2}, {"MedQuality", 1}};
  // A baseline, since starting the game may already have applied a preset. Each click must then
  // add exactly one, including the return to MedQuality after HighQuality.
  int applied = game.engine().quality().expensiveApplications();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    ASSERT_TRUE(game.click(std::string("Canvas/PausePanel/SettingsPanel/") + c.button));
    EXPECT_EQ(game.engine().quality().current(), c.preset);
    EXPECT_EQ(game.engine().quality().expensiveApplications(), ++applied) << "applied at once";
  }
  EXPECT_EQ(errors(), 0);
}

TEST(GameManager, AnEmptyManagerEndsEachFramesBranchWithOneErrorAndTheGameGoesOn) {
  Game game("NoManager");
  game.settle();
  ASSERT_TRUE(game.shown(kGameplay));
  // The empty reference causes no error while nothing has happened yet; it matters once a branch
  // uses it.
  ASSERT_EQ(errors(), 0);

  flowState(game.engine()).gameOver = true;
  game.frames(1);
  EXPECT_EQ(errors(), 1);
  EXPECT_TRUE(Log::mentions("field \"Manager\" is not set")) << Log::lines().back().text;
  // What comes before the first use of Manager has happened; the rest has not.
  EXPECT_FLOAT_EQ(game.canvasAlpha(), 0);
  // Hiding the canvas and muting come before the first use of Manager, so they hold. The log line
  // and the stored GameOver value come after it and must not appear.
  EXPECT_FLOAT_EQ(game.engine().listener().masterVolume(), 0);
  EXPECT_EQ(lines("gameisover"), 0);
  EXPECT_EQ(game.prefs().get("GameOver"), 0);

  game.settle();
  // One error from the single frame above and 20 from settling make 21. The flag stays raised and
  // the branch never completes, so each frame enters it again.
  EXPECT_EQ(errors(), 1 + kSettleFrames) << "one per frame, each frame trying again";
  EXPECT_EQ(game.state(kGameOver), "Closed");
  // Everything else runs on: the panels keep their own switches up to date.
  EXPECT_EQ(game.state(kGameplay), "Open");
  EXPECT_TRUE(game.get<GroupSwitches>(kGameplay).interactable());
  EXPECT_FLOAT_EQ(game.engine().clock().scale(), 1);
}

}  // namespace
}  // namespace prowl::flow_test
