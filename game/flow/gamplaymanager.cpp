/*
 * Carries out the in-level menu actions: switching panels, resuming play, and leaving for another
 * scene. CurrentMenu is the panel ShowMenu closes before it opens the next. Replay, Next and
 * Mainmenu share one path: lower the flags, let time run, swap the given panel for the loading
 * one, and call a load step by name after a delay. That step keeps its handle in
 * FlowState::levelLoad, which onStart clears.
 */
#include "game/flow/gamplaymanager.h"

#include <string>

#include "game/flow/flow_state.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "platform/system/url_opener.h"

namespace prowl {

namespace {
// Counted in game time, hence the setScale(1) before the wait: at the frozen scale of 0.00001 this
// second would last 100,000 real ones.
constexpr double kLoadDelaySeconds = 1;
constexpr const char* kMenuScene = "Menu";
constexpr const char* kDeveloperPage = "https://prowl-games.example.org/developer";
}  // namespace

void gamplaymanager::onStart() {
  flowState(engine()).levelLoad.reset();
  loadingmenu->setIsOpen(false);
  engine().clock().setScale(1);
  ShowMenu(CurrentMenu);
}

// Does nothing while no current menu is set, whatever `menu` is. Closing comes before opening, so
// passing the current menu itself, as onStart does, leaves it open.
void gamplaymanager::ShowMenu(Ref<Menu> menu) {
  if (!CurrentMenu.isSet()) return;
  CurrentMenu->setIsOpen(false);
  CurrentMenu = menu;
  CurrentMenu->setIsOpen(true);
}

// Leaves the former menu open and stops tracking it, so a later ShowMenu closes only the one
// opened here.
void gamplaymanager::Showothermenu(Ref<Menu> menu) {
  if (!CurrentMenu.isSet()) return;
  CurrentMenu = menu;
  CurrentMenu->setIsOpen(true);
}

void gamplaymanager::OtherMenu(Ref<Menu> othermenu) {
  if (Menu* m = othermenu.tryGet()) m->setIsOpen(false);
}

void gamplaymanager::OtherMenuopen(Ref<Menu> othermenu) {
  if (Menu* m = othermenu.tryGet()) m->setIsOpen(true);
}

void gamplaymanager::restoreVolume() {
  // "vol" 0 is the sound switch's "on"; any other value leaves the mute.
  if (engine().prefs().get("vol") == 0) engine().listener().setMasterVolume(1);
}

void gamplaymanager::Resume(Ref<Menu> current_menu) {
  gamplaymenu->setIsOpen(true);
  OtherMenu(current_menu);
  restoreVolume();
  FlowState& flags = flowState(engine());
  flags.gamePaused = false;
  // Lets the next pause run GameManager's one-time part again: the advert, the log line and the
  // stored "Pause".
  flags.pauseOnce = true;
  engine().clock().setScale(1);
}

void gamplaymanager::Replay(Ref<Menu> current_menu) {
  lowerOutcomes();
  loadingmenu->setIsOpen(true);
  OtherMenu(current_menu);
  restoreVolume();
  // Back to 1 before the delay, so the second is a real one.
  engine().clock().setScale(1);
  invoke("loadlevel", kLoadDelaySeconds);
}

void gamplaymanager::Next(Ref<Menu> current_menu) {
  lowerOutcomes();
  engine().clock().setScale(1);
  loadingmenu->setIsOpen(true);
  OtherMenu(current_menu);
  restoreVolume();
  invoke("loadnextlevel", kLoadDelaySeconds);
  engine().clock().setScale(1);
}

void gamplaymanager::Mainmenu(Ref<Menu> current_menu) {
  lowerOutcomes();
  engine().clock().setScale(1);
  loadingmenu->setIsOpen(true);
  OtherMenu(current_menu);
  // No volume here: the main menu applies the sound switch itself.
  invoke("levelMenu", kLoadDelaySeconds);
}

void gamplaymanager::MoreApps() { openUrl(kDeveloperPage); }

// GameManager freezes time again on every frame in which it acts on gamePaused, so with that flag
// left raised the delayed load would hardly advance.
void gamplaymanager::lowerOutcomes() {
  FlowState& flags = flowState(engine());
  flags.gamePaused = false;
  flags.levelCleared = false;
}

void gamplaymanager::loadlevel() {
  flowState(engine()).levelLoad = engine().loadScene(engine().scene().buildIndex());
}

void gamplaymanager::loadnextlevel() {
  Engine& e = engine();
  const int next = e.scene().buildIndex() + 1;
  // With 41 scenes in the build order the last index is 40, and the one after it, 41, is out of
  // range.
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

void gamplaymanager::levelMenu() { flowState(engine()).levelLoad = engine().loadScene(kMenuScene); }

}  // namespace prowl
