// The in-level menu actions that leave the level: replay, next mission and
// main menu, each a second after the press, with the load kept for the
// loading label.
#include "game/flow/level_menu_actions.h"
#include "game/flow/flow_state.h"

#include <gtest/gtest.h>

#include <string>

#include "flow/flow_rig.h"

namespace prowl::flow_test {
namespace {

enum class Outcome { GameOver, LevelCleared, Paused };

TEST(LevelMenuActions, LeavingActionsWaitASecondThenLoadTheirScene) {
  const struct {
    const char* name;
    const char* scene;
    Outcome outcome;
    const char* press;  // a button, or null for Replay called with no panel
    const char* loads;
    int buildIndex;
    float volume;  // right after the press ("vol" never stored: sound on)
  } cases[] = {
      {"replay from game over", "Level01", Outcome::GameOver, "Canvas/GameOverPanel/Replay", "Level01", 2, 1},
      {"next mission", "Level01", Outcome::LevelCleared, "Canvas/LevelClearedPanel/Next", "Level02", 3, 1},
      {"main menu from the pause", "Level05", Outcome::Paused, "Canvas/PausePanel/MainMenu", "Menu", 1, 0},
      {"main menu from game over", "Level07", Outcome::GameOver, "Canvas/GameOverPanel/MainMenu", "Menu", 1,
       0},
      {"next after the last mission", "Level40", Outcome::LevelCleared, "Canvas/LevelClearedPanel/Next",
       "Menu", 1, 1},
      {"replay with no panel given", "Level03", Outcome::Paused, nullptr, "Level03", 4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game game(c.scene);
    game.settle();
    flowState(game.engine()).gameOver = c.outcome == Outcome::GameOver;
    flowState(game.engine()).levelCleared = c.outcome == Outcome::LevelCleared;
    flowState(game.engine()).gamePaused = c.outcome == Outcome::Paused;
    game.settle();

    if (c.press) {
      ASSERT_TRUE(game.click(c.press));
    } else {
      ASSERT_TRUE(game.engine().callMethod(game.get<LevelMenuActions>("Canvas"), "Replay", MethodArg{}));
    }
    EXPECT_FALSE(flowState(game.engine()).gamePaused);
    EXPECT_FALSE(flowState(game.engine()).levelCleared);
    EXPECT_EQ(flowState(game.engine()).gameOver, c.outcome == Outcome::GameOver)
        << "left for the next level to lower";
    EXPECT_FLOAT_EQ(game.engine().clock().scale(), 1);
    EXPECT_FLOAT_EQ(game.engine().listener().masterVolume(), c.volume);

    game.frames(63);  // just short of the second
    EXPECT_EQ(game.engine().scene().name(), c.scene);
    EXPECT_EQ(flowState(game.engine()).levelLoad, nullptr);
    EXPECT_TRUE(game.shown("Canvas/LoadingPanel"));
    if (c.press) {
      EXPECT_EQ(game.state(std::string(c.press).substr(0, std::string(c.press).rfind('/'))), "Closed");
    }

    // Replay loads a scene of the same name: what tells the change is that
    // the old scene's objects are gone.
    const Ref<SceneObject> oldLevel = &game.at("Canvas");
    int frames = 0;
    while (oldLevel.isSet() && frames++ < 100) {
      game.frames(1);
      EXPECT_EQ(flowState(game.engine()).gameOver, c.outcome == Outcome::GameOver)
          << "until the new scene starts";
    }
    ASSERT_EQ(game.engine().scene().name(), c.loads);
    EXPECT_EQ(game.engine().scene().buildIndex(), c.buildIndex);
    ASSERT_NE(flowState(game.engine()).levelLoad, nullptr);
    EXPECT_TRUE(flowState(game.engine()).levelLoad->isDone());
    EXPECT_FLOAT_EQ(flowState(game.engine()).levelLoad->progress(), 1);
    EXPECT_EQ(flowState(game.engine()).levelLoad->sceneName(), c.loads);

    game.frames(1);
    const bool isLevel = std::string(c.loads) != "Menu";
    // A level's flow manager lowers GameOver as it starts; the menu has none.
    EXPECT_EQ(flowState(game.engine()).gameOver, !isLevel && c.outcome == Outcome::GameOver);
    if (isLevel) {
      EXPECT_EQ(flowState(game.engine()).levelLoad, nullptr) << "cleared by the new level";
      EXPECT_EQ(game.prefs().get("GameOver"), 0);
    }
    EXPECT_EQ(Log::mentions("no scene at build index 42 after \"Level40\": loading \"Menu\" instead"),
              std::string(c.scene) == "Level40");
    EXPECT_EQ(errors(), 0);
  }
}

}  // namespace
}  // namespace prowl::flow_test
