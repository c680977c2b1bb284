// A panel takes touches only while its state machine reports "Open".
#include "game/flow/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/animation_controller.h"
#include "platform/anim/animation_state_machine.h"
#include "platform/core/log.h"

#include "flow/flow_rig.h"

namespace prowl::flow_test {
namespace {

// Runs frames and checks, frame by frame, that the panel's input follows
// the state its machine was in when the frame began. Returns the states seen.
std::string watch(Game& game, const char* panel, int frames) {
  std::string seen, last;
  for (int i = 0; i < frames; ++i) {
    const std::string before = game.state(panel);
    if (before != last) seen += (seen.empty() ? "" : ">") + before;
    last = before;
    game.frames(1);
    EXPECT_EQ(game.takesInput(panel), before == "Open") << "frame " << i << " began in " << before;
  }
  return seen;
}

TEST(Menu, TakesInputOnlyWhileItsMachineIsInTheOpenState) {
  const struct {
    const char* panel;
    const char* opening;  // the states seen while it opens, then while it closes
    const char* closing;
  } cases[] = {
      {"Canvas/Dialog", "Closed>Opening>Open", "Open>Closing>Closed"},
      {"Canvas/Banner", "Hidden>Shown", "Shown>Hidden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.panel);
    Game game("Panels");
    std::vector<SceneError> faults;
    game.get<AnimationStateMachine>("Canvas/Banner")
        .setController(loadControllerFile(fixture("Blink.yaml"), faults));
    ASSERT_TRUE(faults.empty());
    // Until then the banner had no controller, and said so.
    EXPECT_TRUE(Log::mentions("Canvas/Banner\": no controller file is set"));
    Log::clear();
    // Frozen as in a pause: panels run on real time and open all the same.
    game.engine().clock().setScale(GameManager::kFrozenTimeScale);
    game.frames(2);
    const std::string ok = std::string(c.panel) + "/Ok";
    auto& menu = game.get<Menu>(c.panel);
    auto& group = game.get<GroupSwitches>(c.panel);
    const bool hasOpen = std::string(c.opening).ends_with("Open");

    menu.setIsOpen(true);
    EXPECT_TRUE(menu.isOpen()) << "the property reads back at once";
    EXPECT_FALSE(game.takesInput(c.panel));
    EXPECT_EQ(watch(game, c.panel, kSettleFrames), c.opening);
    EXPECT_EQ(game.click(ok), hasOpen);

    // Whatever is set by hand lasts until the panel's next frame.
    group.setInteractable(!hasOpen);
    group.setBlocksInput(!hasOpen);
    EXPECT_EQ(game.takesInput(c.panel), !hasOpen);
    game.frames(1);
    EXPECT_EQ(game.takesInput(c.panel), hasOpen);

    menu.setIsOpen(false);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_EQ(game.takesInput(c.panel), hasOpen) << "still open until the machine leaves \"Open\"";
    EXPECT_EQ(watch(game, c.panel, kSettleFrames), c.closing);
    EXPECT_FALSE(game.click(ok));
    EXPECT_FLOAT_EQ(group.alpha(), 0);
    EXPECT_EQ(errors(), 0);
  }
}

}  // namespace
}  // namespace prowl::flow_test
