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

class gamplaymanager : public Component {
 public:
  Ref<Menu> CurrentMenu{"CurrentMenu"};
  Ref<Menu> gamplaymenu{"gamplaymenu"};
  Ref<Menu> loadingmenu{"loadingmenu"};

  // Both do nothing at all until a current panel is set.
  void ShowMenu(Ref<Menu> menu);       // close the current one, open `menu`
  void Showothermenu(Ref<Menu> menu);  // open `menu` beside the current one
  // An empty panel is skipped.
  void OtherMenu(Ref<Menu> othermenu);
  void OtherMenuopen(Ref<Menu> othermenu);

  // The buttons; `current_menu` is the panel the button sits on, maybe none.
  void Resume(Ref<Menu> current_menu);
  void Replay(Ref<Menu> current_menu);
  void Next(Ref<Menu> current_menu);
  void Mainmenu(Ref<Menu> current_menu);
  void MoreApps();

  void onStart() override;

  static void describe(ClassBuilder<gamplaymanager>& c) {
    c.field("CurrentMenu", &gamplaymanager::CurrentMenu)
        .field("gamplaymenu", &gamplaymanager::gamplaymenu)
        .field("loadingmenu", &gamplaymanager::loadingmenu)
        .method("ShowMenu", &gamplaymanager::ShowMenu)
        .method("Showothermenu", &gamplaymanager::Showothermenu)
        .method("OtherMenu", &gamplaymanager::OtherMenu)
        .method("OtherMenuopen", &gamplaymanager::OtherMenuopen)
        .method("Resume", &gamplaymanager::Resume)
        .method("Replay", &gamplaymanager::Replay)
        .method("Next", &gamplaymanager::Next)
        .method("Mainmenu", &gamplaymanager::Mainmenu)
        .method("MoreApps", &gamplaymanager::MoreApps)
        .method("loadlevel", &gamplaymanager::loadlevel)
        .method("loadnextlevel", &gamplaymanager::loadnextlevel)
        .method("levelMenu", &gamplaymanager::levelMenu);
  }

 private:
  // Run by name, one second after the button.
  void loadlevel();
  void loadnextlevel();
  void levelMenu();

  void restoreVolume();
  // Lowers GamePaused and LevelCleared; GameOver is left for the next level.
  void lowerOutcomes();
};

}  // namespace prowl
