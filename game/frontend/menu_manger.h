// The main menu: panel switching, the forty-mission level select, the play
// button's delayed mission load, the sound switch and the small buttons.
//
// Every method is bound to a button in the menu scene or called by name by a
// delayed call, so the names are the scene's and must stay as they are.
// Stored keys: "MissionSelected" (the chosen mission), "levelscleared" (the
// highest mission that may be played), "vol" (0 sound on, 1 sound off).
#pragma once

#include "game/flow/menu.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/ui/image.h"

namespace prowl {

class MenuManger : public Component {
 public:
  Ref<Menu> Lock_Menu{"Lock_Menu"};
  Ref<Menu> Accept_Menu{"Accept_Menu"};
  Ref<Menu> CurrentMenu{"CurrentMenu"};
  Ref<Menu> loading{"loading"};
  // Plain panels (group switches, no Menu), shown and hidden a second after
  // their buttons.
  Ref<SceneObject> panel1{"panel1"};
  Ref<SceneObject> panel2{"panel2"};
  Ref<SceneObject> panel3{"panel3"};
  Ref<Image> MusicImage{"MusicImage"};

  void onStart() override;
  // Applies "vol" to the icon and the listener.
  void onFrame() override;

  // Closes the current panel and opens `menu` as the new current one; does
  // nothing while no current panel is set.
  void ShowMenu(Ref<Menu> menu);
  // Opens `menu` over the current panel and makes it current; does nothing
  // while no current panel is set.
  void Showothermenu(Ref<Menu> menu);
  void othermenuopen(Ref<Menu> menu);
  // Closes `othermenu` when it is set, even when it is the current panel.
  void OtherMenu(Ref<Menu> othermenu);
  void Accept_Menu_Open();
  void Lock_Menu_Open();

  // Store the mission as "MissionSelected" and open the accept panel, or the
  // lock panel while "levelscleared" is below the mission's number.
  void level_1_selected();
  void level_2_selected();
  void level_3_selected();
  void level_4_selected();
  void level_5_selected();
  void level_6_selected();
  void level_7_selected();
  void level_8_selected();
  void level_9_selected();
  void level_10_selected();
  void level_11_selected();
  void level_12_selected();
  void level_13_selected();
  void level_14_selected();
  void level_15_selected();
  void level_16_selected();
  void level_17_selected();
  void level_18_selected();
  void level_19_selected();
  void level_20_selected();
  void level_21_selected();
  void level_22_selected();
  void level_23_selected();
  void level_24_selected();
  void level_25_selected();
  void level_26_selected();
  void level_27_selected();
  void level_28_selected();
  void level_29_selected();
  void level_30_selected();
  void level_31_selected();
  void level_32_selected();
  void level_33_selected();
  void level_34_selected();
  void level_35_selected();
  void level_36_selected();
  void level_37_selected();
  void level_38_selected();
  void level_39_selected();
  void level_40_selected();

  // Opens the loading panel and calls level1load three seconds later.
  void Load_Level1();
  // Loads the scene of the selected mission (build index mission + 1).
  void level1load();
  // Swaps "vol" between 0 and 1; other values stay.
  void Sound();
  void AdCall();
  void Quit();
  void MoreApps();
  void Twitter();
  void Facebook();
  void HelpButton();

  void Panel1Hide();
  void Panel2Hide();
  void Panel3Hide();
  void Panel1Show();
  void Panel2Show();
  void Panel3Show();
  // Hide or show the panel of that digit one second later, with a log line.
  void P1_H();
  void P2_H();
  void P3_H();
  void P1_S();
  void P2_S();
  void P3_S();

  static void describe(ClassBuilder<MenuManger>& c) {
    c.field("Lock_Menu", &MenuManger::Lock_Menu)
        .field("Accept_Menu", &MenuManger::Accept_Menu)
        .field("CurrentMenu", &MenuManger::CurrentMenu)
        .field("loading", &MenuManger::loading)
        .field("panel1", &MenuManger::panel1)
        .field("panel2", &MenuManger::panel2)
        .field("panel3", &MenuManger::panel3)
        .field("MusicImage", &MenuManger::MusicImage)
        .method("ShowMenu", &MenuManger::ShowMenu)
        .method("Showothermenu", &MenuManger::Showothermenu)
        .method("othermenuopen", &MenuManger::othermenuopen)
        .method("OtherMenu", &MenuManger::OtherMenu)
        .method("Accept_Menu_Open", &MenuManger::Accept_Menu_Open)
        .method("Lock_Menu_Open", &MenuManger::Lock_Menu_Open)
        .method("level_1_selected", &MenuManger::level_1_selected)
        .method("level_2_selected", &MenuManger::level_2_selected)
        .method("level_3_selected", &MenuManger::level_3_selected)
        .method("level_4_selected", &MenuManger::level_4_selected)
        .method("level_5_selected", &MenuManger::level_5_selected)
        .method("level_6_selected", &MenuManger::level_6_selected)
        .method("level_7_selected", &MenuManger::level_7_selected)
        .method("level_8_selected", &MenuManger::level_8_selected)
        .method("level_9_selected", &MenuManger::level_9_selected)
        .method("level_10_selected", &MenuManger::level_10_selected)
        .method("level_11_selected", &MenuManger::level_11_selected)
        .method("level_12_selected", &MenuManger::level_12_selected)
        .method("level_13_selected", &MenuManger::level_13_selected)
        .method("level_14_selected", &MenuManger::level_14_selected)
        .method("level_15_selected", &MenuManger::level_15_selected)
        .method("level_16_selected", &MenuManger::level_16_selected)
        .method("level_17_selected", &MenuManger::level_17_selected)
        .method("level_18_selected", &MenuManger::level_18_selected)
        .method("level_19_selected", &MenuManger::level_19_selected)
        .method("level_20_selected", &MenuManger::level_20_selected)
        .method("level_21_selected", &MenuManger::level_21_selected)
        .method("level_22_selected", &MenuManger::level_22_selected)
        .method("level_23_selected", &MenuManger::level_23_selected)
        .method("level_24_selected", &MenuManger::level_24_selected)
        .method("level_25_selected", &MenuManger::level_25_selected)
        .method("level_26_selected", &MenuManger::level_26_selected)
        .method("level_27_selected", &MenuManger::level_27_selected)
        .method("level_28_selected", &MenuManger::level_28_selected)
        .method("level_29_selected", &MenuManger::level_29_selected)
        .method("level_30_selected", &MenuManger::level_30_selected)
        .method("level_31_selected", &MenuManger::level_31_selected)
        .method("level_32_selected", &MenuManger::level_32_selected)
        .method("level_33_selected", &MenuManger::level_33_selected)
        .method("level_34_selected", &MenuManger::level_34_selected)
        .method("level_35_selected", &MenuManger::level_35_selected)
        .method("level_36_selected", &MenuManger::level_36_selected)
        .method("level_37_selected", &MenuManger::level_37_selected)
        .method("level_38_selected", &MenuManger::level_38_selected)
        .method("level_39_selected", &MenuManger::level_39_selected)
        .method("level_40_selected", &MenuManger::level_40_selected)
        .method("Load_Level1", &MenuManger::Load_Level1)
        .method("level1load", &MenuManger::level1load)
        .method("Sound", &MenuManger::Sound)
        .method("AdCall", &MenuManger::AdCall)
        .method("Quit", &MenuManger::Quit)
        .method("MoreApps", &MenuManger::MoreApps)
        .method("Twitter", &MenuManger::Twitter)
        .method("Facebook", &MenuManger::Facebook)
        .method("HelpButton", &MenuManger::HelpButton)
        .method("Panel1Hide", &MenuManger::Panel1Hide)
        .method("Panel2Hide", &MenuManger::Panel2Hide)
        .method("Panel3Hide", &MenuManger::Panel3Hide)
        .method("Panel1Show", &MenuManger::Panel1Show)
        .method("Panel2Show", &MenuManger::Panel2Show)
        .method("Panel3Show", &MenuManger::Panel3Show)
        .method("P1_H", &MenuManger::P1_H)
        .method("P2_H", &MenuManger::P2_H)
        .method("P3_H", &MenuManger::P3_H)
        .method("P1_S", &MenuManger::P1_S)
        .method("P2_S", &MenuManger::P2_S)
        .method("P3_S", &MenuManger::P3_S);
  }

 private:
  void selectLevel(int mission);
  // True, with the lock panel opened, when the selected mission is locked.
  bool refuseLocked();
};

}  // namespace prowl
