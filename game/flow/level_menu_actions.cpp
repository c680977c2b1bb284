/*
 * Switches the in-level panels and turns button presses into scene loads. A scene-changing button
 * only prepares: it lowers the flags, opens the loading panel and uses `invoke` to name a load
 * method that runs a second later. That method keeps its handle in `levelLoad`, which the in-level
 * loading label reads each frame. `onStart` clears the handle and resets the time scale, so a
 * level begins with neither left over from the scene before.
 */
#include "game/flow/level_menu_actions.h"

#include <string>

#include "game/flow/flow_state.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "platform/system/url_opener.h"

namespace prowl {

namespace {
constexpr double kLoadDelaySeconds = 1;
constexpr const char* kMenuScene = "Menu";
constexpr const char* kDeveloperPage = "https://prowl-games.example.org/developer";
}  // namespace

void LevelMenuActions::onStart() {
  flowState(engine()).levelLoad.reset();
  loadingMenu->setIsOpen(false);
  engine().clock().setScale(1);
  showMenu(currentMenu);
}

// `currentMenu` is the one panel tracked as open. On the call from `onStart` both names mean the
// same panel, which is closed and reopened and so ends open.
void LevelMenuActions::showMenu(Ref<Menu> menu) {
  if (!currentMenu.isSet()) return;
  currentMenu->setIsOpen(false);
  currentMenu = menu;
  currentMenu->setIsOpen(true);
}

// The former panel stays open but is no longer tracked, so a later `showMenu` closes only the
// newer one.
void LevelMenuActions::showMenuOver(Ref<Menu> menu) {
  if (!currentMenu.isSet()) return;
  currentMenu = menu;
  currentMenu->setIsOpen(true);
}

void LevelMenuActions::closeMenu(Ref<Menu> menu) {
  if (Menu* m = menu.tryGet()) m->setIsOpen(false);
}

void LevelMenuActions::openMenu(Ref<Menu> menu) {
  if (Menu* m = menu.tryGet()) m->setIsOpen(true);
}

void LevelMenuActions::restoreVolume() {
  // "vol" 0 is the sound switch's "on"; any other value leaves the mute.
  if (engine().prefs().get("vol") == 0) engine().listener().setMasterVolume(1);
}

void LevelMenuActions::resume(Ref<Menu> panel) {
  gameplayMenu->setIsOpen(true);
  closeMenu(panel);
  restoreVolume();
  FlowState& flags = flowState(engine());
  flags.gamePaused = false;
  flags.pauseOnce = true;
  engine().clock().setScale(1);
}

void LevelMenuActions::replay(Ref<Menu> panel) {
  lowerOutcomes();
  loadingMenu->setIsOpen(true);
  closeMenu(panel);
  restoreVolume();
  // Back to 1 before the delay, so the second is a real one.
  engine().clock().setScale(1);
  // The string is the name registered in `describe`, not the C++ method name; the two must be
  // changed together.
  invoke("loadlevel", kLoadDelaySeconds);
}

void LevelMenuActions::nextMission(Ref<Menu> panel) {
  lowerOutcomes();
  engine().clock().setScale(1);
  loadingMenu->setIsOpen(true);
  closeMenu(panel);
  restoreVolume();
  invoke("loadnextlevel", kLoadDelaySeconds);
  engine().clock().setScale(1);
}

void LevelMenuActions::toMainMenu(Ref<Menu> panel) {
  lowerOutcomes();
  engine().clock().setScale(1);
  loadingMenu->setIsOpen(true);
  closeMenu(panel);
  // No volume here: the main menu applies the sound switch itself.
  invoke("levelMenu", kLoadDelaySeconds);
}

void LevelMenuActions::moreApps() { openUrl(kDeveloperPage); }

void LevelMenuActions::lowerOutcomes() {
  FlowState& flags = flowState(engine());
  flags.gamePaused = false;
  flags.levelCleared = false;
}

void LevelMenuActions::loadSameLevel() {
  flowState(engine()).levelLoad = engine().loadScene(engine().scene().buildIndex());
}

void LevelMenuActions::loadNextLevel() {
  Engine& e = engine();
  const int next = e.scene().buildIndex() + 1;
  // Build indices run from 0 to size - 1: with 42 scenes, index 41 gives 42 and takes the menu
  // branch.
  if (next >= static_cast<int>(e.project().buildOrder.size())) {
    // The last mission has no next one; a press there would otherwise
    // strand the player on a frozen level-cleared panel.
    Log::info("no scene at build index " + std::to_string(next) + " after \"" + e.scene().name() +
              "\": loading \"" + kMenuScene + "\" instead");
    flowState(e).levelLoad = e.loadScene(kMenuScene);
    return;
  }
  flowState(e).levelLoad = e.loadScene(next);
}

void LevelMenuActions::loadMainMenu() { flowState(engine()).levelLoad = engine().loadScene(kMenuScene); }

}  // namespace prowl
