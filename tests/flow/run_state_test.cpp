// The game's state of a run (flags, kill counters, load handles): each game
// in the process has its own, the run dump shows it under its names, and it
// outlives a scene load until the creation steps of the next level lower it.
#include <gtest/gtest.h>

#include <string>

#include "app/dump.h"
#include "app/json_reader.h"
#include "flow/flow_rig.h"
#include "game/animals/kill_counters.h"
#include "game/flow/flow_state.h"
#include "platform/core/input.h"

namespace prowl::flow_test {
namespace {

test::Json state(Game& game) { return test::JsonReader::parse(app::dumpJson(game.engine(), {}))["state"]; }

TEST(RunState, TwoGamesInOneProcessKeepTheirOwnFlagsAndCounters) {
  Game paused("Level01");
  Game playing("Level01");
  paused.settle();
  playing.settle();
  paused.tap(key::Escape);
  killCounters(paused.engine()).count(Kill::Zebra);
  killCounters(paused.engine()).count(Kill::Zebra);
  paused.settle();
  playing.settle();

  EXPECT_TRUE(paused.shown("Canvas/PausePanel"));
  EXPECT_FALSE(playing.shown("Canvas/PausePanel"));
  const test::Json a = state(paused);
  const test::Json b = state(playing);
  EXPECT_TRUE(a["GameManager.GamePaused"].boolean());
  EXPECT_FALSE(b["GameManager.GamePaused"].boolean());
  EXPECT_FALSE(a["GameManager.PauseOnce"].boolean()) << "the pause's one-time actions are done";
  EXPECT_TRUE(b["GameManager.PauseOnce"].boolean());
  EXPECT_EQ(a["AnimalController.zebraCounter"].number(), 2);
  EXPECT_EQ(b["AnimalController.zebraCounter"].number(), 0);
  EXPECT_EQ(a["AnimalController.stagCounter"].number(), 0);
}

TEST(RunState, TheDumpShowsEveryFlagAndCounterUnderItsName) {
  Game game("Level01");
  game.settle();
  const test::Json s = state(game);
  for (const char* flag : {"GameOver", "LevelCleared", "GamePaused", "PauseOnce"}) {
    const std::string name = std::string("GameManager.") + flag;
    ASSERT_TRUE(s.has(name)) << name;
    EXPECT_EQ(s[name].boolean(), name == "GameManager.PauseOnce") << name << " as a level starts";
  }
  for (const char* species : {"deer", "stag", "zebra", "cow", "fox", "rabbit", "hyena", "giraffe", "pig",
                              "sheep", "goat", "rhino", "elephant", "buffalo"}) {
    const std::string name = std::string("AnimalController.") + species + "Counter";
    ASSERT_TRUE(s.has(name)) << name;
    EXPECT_EQ(s[name].number(), 0) << name;
  }
}

TEST(RunState, OutlivesALoadToTheMenuAndTheNextLevelStartsItAgain) {
  Game game("Level01");
  game.settle();
  killCounters(game.engine()).count(Kill::Stag);
  flowState(game.engine()).gameOver = true;
  game.settle();
  ASSERT_TRUE(game.click("Canvas/GameOverPanel/MainMenu"));
  for (int i = 0; i < 200 && game.engine().scene().name() != "Menu"; ++i) game.frames(1);
  ASSERT_EQ(game.engine().scene().name(), "Menu");
  game.settle();

  // The menu has no flow manager and no animals: nothing lowers them there.
  test::Json s = state(game);
  EXPECT_TRUE(s["GameManager.GameOver"].boolean());
  EXPECT_EQ(s["AnimalController.stagCounter"].number(), 1);
  const std::shared_ptr<LoadHandle> toMenu = flowState(game.engine()).levelLoad;
  ASSERT_NE(toMenu, nullptr);
  EXPECT_EQ(toMenu->sceneName(), "Menu");

  // The next level lowers the flags as its flow manager starts, and its
  // animals the counters as they are made.
  game.engine().loadScene("Level01");
  for (int i = 0; i < 400 && game.engine().scene().name() != "Level01"; ++i) game.frames(1);
  ASSERT_EQ(game.engine().scene().name(), "Level01");
  game.frames(1);
  s = state(game);
  EXPECT_FALSE(s["GameManager.GameOver"].boolean());
  EXPECT_EQ(s["AnimalController.stagCounter"].number(), 0);
  EXPECT_EQ(flowState(game.engine()).levelLoad, nullptr) << "cleared by the new level's menu actions";
  EXPECT_EQ(errors(), 0);
}

}  // namespace
}  // namespace prowl::flow_test
