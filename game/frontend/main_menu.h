// The main menu: panel switching, the forty-mission level select, the play
// button's delayed mission load, the sound switch and the small buttons.
//
// Every method is bound to a button in the menu scene or called by name by a
// delayed call, under the scene's names (the strings in describe()), which
// must stay as they are.
// Stored keys: "MissionSelected" (the chosen mission), "levelscleared" (the
// highest mission that may be played), "vol" (0 sound on, 1 sound off).
#pragma once

#include <string>

#include "game/flow/menu.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/ui/image.h"

namespace prowl {

class MainMenu : public Component {
 public:
  Ref<Menu> lockMenu{"Lock_Menu"};
  Ref<Menu> acceptMenu{"Accept_Menu"};
  Ref<Menu> currentMenu{"CurrentMenu"};
  Ref<Menu> loadingMenu{"loading"};
  // Plain panels (group switches, no Menu), shown and hidden a second after
  // their buttons.
  Ref<SceneObject> panel1{"panel1"};
  Ref<SceneObject> panel2{"panel2"};
  Ref<SceneObject> panel3{"panel3"};
  Ref<Image> soundIcon{"MusicImage"};

  void onStart() override;
  // Applies "vol" to the icon and the listener.
  void onFrame() override;

  // Closes the current panel and opens `menu` as the new current one; does
  // nothing while no current panel is set.
  void showMenu(Ref<Menu> menu);
  // Opens `menu` over the current panel and makes it current; does nothing
  // while no current panel is set.
  void showMenuOver(Ref<Menu> menu);
  void openMenu(Ref<Menu> menu);
  // Closes `menu` when it is set, even when it is the current panel.
  void closeMenu(Ref<Menu> menu);
  void openAcceptMenu();
  void openLockMenu();

  static constexpr int kMissionCount = 40;

  // Stores the mission as "MissionSelected" and opens the accept panel, or the
  // lock panel while "levelscleared" is below the mission's number. Each of
  // the forty level buttons is bound to it as "level_N_selected".
  void selectLevel(int mission);

  // Opens the loading panel and calls loadSelectedMission three seconds later.
  void playSelected();
  // Loads the scene of the selected mission (build index mission + 1),
  // locked or not: the lock panel is what keeps a player from a locked one.
  void loadSelectedMission();
  // Swaps "vol" between 0 and 1; other values stay.
  void toggleSound();
  void showAdvert();
  void quit();
  void moreApps();
  void openTwitter();
  void openFacebook();
  void openHelp();

  void hidePanel1();
  void hidePanel2();
  void hidePanel3();
  void showPanel1();
  void showPanel2();
  void showPanel3();
  // Hide or show the panel of that digit one second later, with a log line.
  void hidePanel1Later();
  void hidePanel2Later();
  void hidePanel3Later();
  void showPanel1Later();
  void showPanel2Later();
  void showPanel3Later();

  static void describe(ClassBuilder<MainMenu>& c) {
    c.field("Lock_Menu", &MainMenu::lockMenu)
        .field("Accept_Menu", &MainMenu::acceptMenu)
        .field("CurrentMenu", &MainMenu::currentMenu)
        .field("loading", &MainMenu::loadingMenu)
        .field("panel1", &MainMenu::panel1)
        .field("panel2", &MainMenu::panel2)
        .field("panel3", &MainMenu::panel3)
        .field("MusicImage", &MainMenu::soundIcon)
        .method("ShowMenu", &MainMenu::showMenu)
        .method("Showothermenu", &MainMenu::showMenuOver)
        .method("othermenuopen", &MainMenu::openMenu)
        .method("OtherMenu", &MainMenu::closeMenu)
        .method("Accept_Menu_Open", &MainMenu::openAcceptMenu)
        .method("Lock_Menu_Open", &MainMenu::openLockMenu)
        .method("Load_Level1", &MainMenu::playSelected)
        .method("level1load", &MainMenu::loadSelectedMission)
        .method("Sound", &MainMenu::toggleSound)
        .method("AdCall", &MainMenu::showAdvert)
        .method("Quit", &MainMenu::quit)
        .method("MoreApps", &MainMenu::moreApps)
        .method("Twitter", &MainMenu::openTwitter)
        .method("Facebook", &MainMenu::openFacebook)
        .method("HelpButton", &MainMenu::openHelp)
        .method("Panel1Hide", &MainMenu::hidePanel1)
        .method("Panel2Hide", &MainMenu::hidePanel2)
        .method("Panel3Hide", &MainMenu::hidePanel3)
        .method("Panel1Show", &MainMenu::showPanel1)
        .method("Panel2Show", &MainMenu::showPanel2)
        .method("Panel3Show", &MainMenu::showPanel3)
        .method("P1_H", &MainMenu::hidePanel1Later)
        .method("P2_H", &MainMenu::hidePanel2Later)
        .method("P3_H", &MainMenu::hidePanel3Later)
        .method("P1_S", &MainMenu::showPanel1Later)
        .method("P2_S", &MainMenu::showPanel2Later)
        .method("P3_S", &MainMenu::showPanel3Later);
    for (int mission = 1; mission <= kMissionCount; ++mission)
      c.method("level_" + std::to_string(mission) + "_selected", &MainMenu::selectLevel, mission);
  }
};

}  // namespace prowl
