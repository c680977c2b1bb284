// The in-level menu actions: the buttons of the pause, level-cleared and
// game-over panels, and the panel switching the level flow manager uses.
//
// The three scene-changing actions lower the flags, bring time (and, with the
// sound switch on, the volume) back, open the loading panel and, one second
// later, start a load whose handle stays in the run's flow state for the
// loading label.
// `GameOver` is left raised on purpose: the next level's flow manager lowers
// it when it starts.
#pragma once

#include "game/flow/menu.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class LevelMenuActions : public Component {
 public:
  Ref<Menu> currentMenu{"CurrentMenu"};
  Ref<Menu> gameplayMenu{"gamplaymenu"};
  Ref<Menu> loadingMenu{"loadingmenu"};

  // Both do nothing at all until a current panel is set.
  void showMenu(Ref<Menu> menu);      // close the current one, open `menu`
  void showMenuOver(Ref<Menu> menu);  // open `menu` beside the current one
  // An empty panel is skipped.
  void closeMenu(Ref<Menu> menu);
  void openMenu(Ref<Menu> menu);

  // The buttons; `panel` is the panel the button sits on, maybe none.
  void resume(Ref<Menu> panel);
  void replay(Ref<Menu> panel);
  void nextMission(Ref<Menu> panel);
  void toMainMenu(Ref<Menu> panel);
  void moreApps();

  void onStart() override;

  static void describe(ClassBuilder<LevelMenuActions>& c) {
    c.field("CurrentMenu", &LevelMenuActions::currentMenu)
        .field("gamplaymenu", &LevelMenuActions::gameplayMenu)
        .field("loadingmenu", &LevelMenuActions::loadingMenu)
        .method("ShowMenu", &LevelMenuActions::showMenu)
        .method("Showothermenu", &LevelMenuActions::showMenuOver)
        .method("OtherMenu", &LevelMenuActions::closeMenu)
        .method("OtherMenuopen", &LevelMenuActions::openMenu)
        .method("Resume", &LevelMenuActions::resume)
        .method("Replay", &LevelMenuActions::replay)
        .method("Next", &LevelMenuActions::nextMission)
        .method("Mainmenu", &LevelMenuActions::toMainMenu)
        .method("MoreApps", &LevelMenuActions::moreApps)
        .method("loadlevel", &LevelMenuActions::loadSameLevel)
        .method("loadnextlevel", &LevelMenuActions::loadNextLevel)
        .method("levelMenu", &LevelMenuActions::loadMainMenu);
  }

 private:
  // Run by name, one second after the button.
  void loadSameLevel();
  void loadNextLevel();
  void loadMainMenu();

  void restoreVolume();
  // Lowers GamePaused and LevelCleared; GameOver is left for the next level.
  void lowerOutcomes();
};

}  // namespace prowl
