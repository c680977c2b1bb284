// What a level's flow does at its start and on every paused frame, and the
// in-level panel switch with no current panel: the rules a level keeps
// however the previous scene left the store, the clock or the panels.
#include <gtest/gtest.h>

#include <string>

#include "flow/flow_rig.h"

namespace prowl::flow_test {
namespace {

constexpr const char* kPause = "Canvas/PausePanel";

// The status keys belong to one level: a level starts them from 0, whatever
// the one before left, and leaves the progress and the settings alone.
TEST(LevelStart, ALevelStartsItsStatusKeysFromZero) {
  Game game("Panels");
  const struct {
    const char* key;
    int after;  // -1: as it was
  } rows[] = {{"Pause", 0}, {"LevelClear", 0},     {"GameOver", 0}, {"RewardVideo", 0},
              {"Load", 0},  {"levelscleared", -1}, {"vol", -1},     {"MissionSelected", -1}};
  for (const auto& row : rows) game.prefs().set(row.key, 7);
  game.engine().loadScene("Level01");
  for (int i = 0; i < 400 && game.engine().scene().name() != "Level01"; ++i) game.frames(1);
  ASSERT_EQ(game.engine().scene().name(), "Level01");
  game.frames(2);
  for (const auto& row : rows) EXPECT_EQ(game.prefs().get(row.key), row.after < 0 ? 7 : row.after) << row.key;
}

// Whatever else touches the clock, the sound or the panels while the game
// is paused, the next frame puts the pause back as it was.
TEST(LevelStart, EveryPausedFrameRestoresThePause) {
  Game game("Level01");
  game.settle();
  game.tap(key::Escape);
  game.settle();
  ASSERT_TRUE(game.shown(kPause));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    game.engine().clock().setScale(1);
    game.engine().listener().setMasterVolume(1);
    game.get<Menu>(kPause).setIsOpen(false);
    game.get<GroupSwitches>("Canvas/GamePlay").setAlpha(1);
    game.engine().input().setPointerVisible(false);
    game.frames(1);
    EXPECT_FLOAT_EQ(game.engine().clock().scale(), 0.00001f);
    EXPECT_FLOAT_EQ(game.engine().listener().masterVolume(), 0);
    EXPECT_TRUE(game.get<Menu>(kPause).isOpen());
    EXPECT_FLOAT_EQ(game.canvasAlpha(), 0);
    EXPECT_TRUE(game.engine().input().pointerVisible());
  }
  EXPECT_EQ(lines("Pause"), 1) << "the one-time part stays one-time";
  EXPECT_EQ(errors(), 0);
}

// With no current panel, a switch does nothing at all: it opens nothing,
// remembers nothing and reports no missing reference.
TEST(LevelStart, APanelSwitchWithoutACurrentPanelDoesNothing) {
  for (const char* method : {"ShowMenu", "Showothermenu"}) {
    SCOPED_TRACE(method);
    Game game("Level01");
    game.settle();
    auto& actions = game.get<LevelMenuActions>("Canvas");
    actions.currentMenu.reset();
    Log::clear();
    Menu& pause = game.get<Menu>(kPause);
    ASSERT_TRUE(game.engine().callMethod(actions, method, MethodArg(static_cast<Tracked*>(&pause))));
    game.settle();
    EXPECT_FALSE(pause.isOpen());
    EXPECT_FALSE(actions.currentMenu.isSet());
    // A second switch would open its panel if the first had been remembered.
    Menu& cleared = game.get<Menu>("Canvas/LevelClearedPanel");
    ASSERT_TRUE(
        game.engine().callMethod(actions, "Showothermenu", MethodArg(static_cast<Tracked*>(&cleared))));
    game.settle();
    EXPECT_FALSE(cleared.isOpen());
    EXPECT_EQ(errors(), 0);
  }
}

}  // namespace
}  // namespace prowl::flow_test
