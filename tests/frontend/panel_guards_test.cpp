// The main menu's panel switch with no current panel: it does nothing at
// all, so a menu that lost its current panel opens nothing by surprise and
// reports no missing reference.
#include <gtest/gtest.h>

#include "frontend/frontend_rig.h"
#include "game/frontend/main_menu.h"

namespace prowl::frontend_test {
namespace {

TEST(PanelGuards, ASwitchWithoutACurrentPanelDoesNothing) {
  for (const char* method : {"ShowMenu", "Showothermenu"}) {
    SCOPED_TRACE(method);
    FrontEnd game("Menu");
    game.run(kFade);
    auto& menu = game.on<MainMenu>("MenuManager");
    menu.currentMenu.reset();
    Log::clear();
    Menu& lock = game.on<Menu>("Canvas/LockPanel");
    ASSERT_TRUE(game.engine().callMethod(menu, method, MethodArg(static_cast<Tracked*>(&lock))));
    game.run(kFade);
    EXPECT_FALSE(lock.isOpen());
    EXPECT_FALSE(menu.currentMenu.isSet());
    EXPECT_TRUE(game.isOpen("Canvas/MainPanel")) << "the panel on screen stays";
    Menu& accept = game.on<Menu>("Canvas/AcceptPanel");
    ASSERT_TRUE(game.engine().callMethod(menu, "Showothermenu", MethodArg(static_cast<Tracked*>(&accept))));
    game.run(kFade);
    EXPECT_FALSE(accept.isOpen()) << "the first switch was remembered";
    EXPECT_EQ(errorLines(), 0u);
  }
}

}  // namespace
}  // namespace prowl::frontend_test
