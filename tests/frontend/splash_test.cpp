// The game from its first scene: the splash's timed loader and its tap to
// continue, on a fresh preference store.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frontend/frontend_rig.h"
#include "game/frontend/front_end_loads.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/tap_to_continue.h"
#include "platform/input/script.h"

namespace prowl::frontend_test {
namespace {

TEST(Splash, FreshStoreReachesTheMenuThreeSecondsAfterTheSplashStarts) {
  FrontEnd game("0");
  ASSERT_EQ(game.sceneName(), "Splash");
  game.engine().listener().setMasterVolume(0.4f);
  for (int n = 0; n < 174; ++n) {  // to 2.9 s
    game.frame();
    ASSERT_FALSE(game.engine().loading()) << "frame " << n;
  }
  EXPECT_EQ(game.sceneName(), "Splash");
  EXPECT_FALSE(game.prefs().has("MissionSelected"));
  game.run(0.2);
  EXPECT_TRUE(game.engine().loading() || game.sceneName() == "Menu");
  ASSERT_TRUE(game.runUntilScene("Menu", 1));
  // The menu the player sees: first mission chosen, only it unlocked, the
  // sound on.
  game.frame();
  EXPECT_EQ(game.prefs().get("MissionSelected"), 1);
  EXPECT_EQ(game.prefs().get("levelscleared"), 1);
  EXPECT_EQ(game.on<Image>("Canvas/MainPanel/Sound/Icon").color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(game.engine().listener().masterVolume(), 1);
  EXPECT_EQ(game.engine().clock().scale(), 1);
  EXPECT_EQ(frontEndLoads(game.engine()).missionLoad, nullptr);
  game.run(kFade);
  EXPECT_EQ(game.alpha("Canvas/MainPanel"), 1);

  game.click("Canvas/MainPanel/Start");
  game.run(kFade);
  game.click("Canvas/LevelSelect/Mission1");
  EXPECT_TRUE(game.isOpen("Canvas/AcceptPanel"));
  game.run(kFade);
  game.click("Canvas/LevelSelect/Mission9");
  game.run(kFade);
  EXPECT_EQ(game.alpha("Canvas/AcceptPanel"), 0);
  EXPECT_EQ(game.alpha("Canvas/LockPanel"), 1);
  EXPECT_EQ(game.prefs().get("MissionSelected"), 9);
  game.click("Canvas/LockPanel/Ok");
  game.run(kFade);
  EXPECT_EQ(game.alpha("Canvas/LockPanel"), 0);
  EXPECT_EQ(game.prefs().get("MissionSelected"), 9);
  EXPECT_EQ(errorLines(), 0u);
}

TEST(Splash, TapToContinueLoadsTheMenuAtOnceBehindTheLoadingPanel) {
  FrontEnd game("Splash");
  std::vector<ScriptError> errors;
  ScriptPlayer script(parseScript("0.1 click Canvas/TapToContinue", "tap.run", errors));
  ASSERT_TRUE(errors.empty());
  int frame = 0;
  auto step = [&] {
    script.apply(game.engine(), frame / 60.0);
    game.frame();
    ++frame;
  };
  while (!frontEndLoads(game.engine()).splashLoad && frame < 12) step();
  ASSERT_NE(frontEndLoads(game.engine()).splashLoad, nullptr);
  EXPECT_EQ(frontEndLoads(game.engine()).splashLoad->buildIndex(), 1);
  EXPECT_EQ(frontEndLoads(game.engine()).splashLoad->sceneName(), "Menu");
  EXPECT_TRUE(game.isOpen("Canvas/LoadingPanel"));

  // The label follows the load from the frame after the tap until the menu
  // takes over.
  bool followed = false;
  while (game.sceneName() == "Splash" && frame < 60) {
    const std::shared_ptr<LoadHandle> load = frontEndLoads(game.engine()).splashLoad;
    step();
    if (game.sceneName() != "Splash") break;
    const int percent = static_cast<int>(std::floor(load->progress() * 100.0f));
    EXPECT_EQ(game.text("Canvas/LoadingPanel/Percent"), std::to_string(percent) + "%");
    EXPECT_EQ(game.on<Image>("Canvas/LoadingPanel/Bar").fillAmount(), load->progress());
    followed = true;
  }
  EXPECT_TRUE(followed);
  EXPECT_EQ(game.sceneName(), "Menu");
  EXPECT_LT(frame, 60);
  // The splash's own timer went with its scene: nothing loads at 3 s.
  game.run(3.5);
  EXPECT_FALSE(game.engine().loading());
  EXPECT_EQ(errorLines(), 0u);
}

}  // namespace
}  // namespace prowl::frontend_test
