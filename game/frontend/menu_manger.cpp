#include "game/frontend/menu_manger.h"

#include "game/frontend/front_end_loads.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "platform/services/advert_service.h"
#include "platform/system/url_opener.h"
#include "platform/ui/group_switches.h"

namespace prowl {

namespace {

constexpr int kMissions = 40;

GroupSwitches& groupOf(const Ref<SceneObject>& panel) {
  GroupSwitches* g = panel->find<GroupSwitches>();
  if (!g) throw MissingReference(panel.field(), false);
  return *g;
}

void hide(const Ref<SceneObject>& panel) {
  GroupSwitches& g = groupOf(panel);
  g.setAlpha(0);
  g.setInteractable(false);
  g.setBlocksInput(false);
  panel->setActive(false);
}

void show(const Ref<SceneObject>& panel) {
  GroupSwitches& g = groupOf(panel);
  g.setAlpha(1);
  g.setInteractable(true);
  g.setBlocksInput(true);
  panel->setActive(true);
}

}  // namespace

// In onStart rather than onCreate: the panels look up their state machines in
// their own creation hooks, which may come after this one in the scene.
void MenuManger::onStart() {
  PreferenceStore& prefs = engine().prefs();
  prefs.set("MissionSelected", 1);
  frontEndLoads(engine()).missionLoad.reset();
  // A raise, not a set: the copy in memory may be older than the file.
  prefs.raise("levelscleared", 1);
  engine().clock().setScale(1);
  ShowMenu(CurrentMenu);
}

void MenuManger::onFrame() {
  const int vol = engine().prefs().get("vol");
  if (vol == 0) {
    MusicImage->color = Color{1, 1, 1, 1};
    engine().listener().setMasterVolume(1);
  } else if (vol == 1) {
    MusicImage->color = Color{1, 1, 1, 0.5f};
    engine().listener().setMasterVolume(0);
  }
}

void MenuManger::ShowMenu(Ref<Menu> menu) {
  if (!CurrentMenu.isSet()) return;
  CurrentMenu->setIsOpen(false);
  CurrentMenu = menu;
  CurrentMenu->setIsOpen(true);
}

void MenuManger::Showothermenu(Ref<Menu> menu) {
  if (!CurrentMenu.isSet()) return;
  CurrentMenu = menu;
  CurrentMenu->setIsOpen(true);
}

void MenuManger::othermenuopen(Ref<Menu> menu) { menu->setIsOpen(true); }

void MenuManger::OtherMenu(Ref<Menu> othermenu) {
  if (Menu* m = othermenu.tryGet()) m->setIsOpen(false);
}

void MenuManger::Accept_Menu_Open() {
  Accept_Menu->setIsOpen(true);
  Lock_Menu->setIsOpen(false);
}

void MenuManger::Lock_Menu_Open() {
  Accept_Menu->setIsOpen(false);
  Lock_Menu->setIsOpen(true);
}

// Mission 1 is always open, whatever the store holds.
void MenuManger::level_1_selected() {
  engine().prefs().set("MissionSelected", 1);
  Accept_Menu_Open();
}

// The mission is stored before the test, so a locked one becomes the
// selected mission too.
void MenuManger::selectLevel(int mission) {
  PreferenceStore& prefs = engine().prefs();
  prefs.set("MissionSelected", mission);
  if (prefs.get("levelscleared") < mission)
    Lock_Menu_Open();
  else
    Accept_Menu_Open();
}

void MenuManger::level_2_selected() { selectLevel(2); }
void MenuManger::level_3_selected() { selectLevel(3); }
void MenuManger::level_4_selected() { selectLevel(4); }
void MenuManger::level_5_selected() { selectLevel(5); }
void MenuManger::level_6_selected() { selectLevel(6); }
void MenuManger::level_7_selected() { selectLevel(7); }
void MenuManger::level_8_selected() { selectLevel(8); }
void MenuManger::level_9_selected() { selectLevel(9); }
void MenuManger::level_10_selected() { selectLevel(10); }
void MenuManger::level_11_selected() { selectLevel(11); }
void MenuManger::level_12_selected() { selectLevel(12); }
void MenuManger::level_13_selected() { selectLevel(13); }
void MenuManger::level_14_selected() { selectLevel(14); }
void MenuManger::level_15_selected() { selectLevel(15); }
void MenuManger::level_16_selected() { selectLevel(16); }
void MenuManger::level_17_selected() { selectLevel(17); }
void MenuManger::level_18_selected() { selectLevel(18); }
void MenuManger::level_19_selected() { selectLevel(19); }
void MenuManger::level_20_selected() { selectLevel(20); }
void MenuManger::level_21_selected() { selectLevel(21); }
void MenuManger::level_22_selected() { selectLevel(22); }
void MenuManger::level_23_selected() { selectLevel(23); }
void MenuManger::level_24_selected() { selectLevel(24); }
void MenuManger::level_25_selected() { selectLevel(25); }
void MenuManger::level_26_selected() { selectLevel(26); }
void MenuManger::level_27_selected() { selectLevel(27); }
void MenuManger::level_28_selected() { selectLevel(28); }
void MenuManger::level_29_selected() { selectLevel(29); }
void MenuManger::level_30_selected() { selectLevel(30); }
void MenuManger::level_31_selected() { selectLevel(31); }
void MenuManger::level_32_selected() { selectLevel(32); }
void MenuManger::level_33_selected() { selectLevel(33); }
void MenuManger::level_34_selected() { selectLevel(34); }
void MenuManger::level_35_selected() { selectLevel(35); }
void MenuManger::level_36_selected() { selectLevel(36); }
void MenuManger::level_37_selected() { selectLevel(37); }
void MenuManger::level_38_selected() { selectLevel(38); }
void MenuManger::level_39_selected() { selectLevel(39); }
void MenuManger::level_40_selected() { selectLevel(40); }

// A locked mission is selected too (selectLevel stores it before its
// test), and only the closed accept panel keeps its play button away; a
// call by name meets the lock panel's rule as well, before the loading
// panel opens, so that no loading screen waits for a load that never comes.
// Mission 1 is always open.
bool MenuManger::refuseLocked() {
  PreferenceStore& prefs = engine().prefs();
  const int mission = prefs.get("MissionSelected");
  if (mission <= 1 || prefs.get("levelscleared") >= mission) return false;
  Log::warn("mission " + std::to_string(mission) + " is locked; it is not loaded");
  loading->setIsOpen(false);
  Lock_Menu_Open();
  return true;
}

void MenuManger::Load_Level1() {
  if (refuseLocked()) return;
  loading->setIsOpen(true);
  invoke("level1load", 3);
}

void MenuManger::level1load() {
  // The selection may have changed during the wait.
  if (refuseLocked()) return;
  const int mission = engine().prefs().get("MissionSelected");
  // Mission N lies at build index N + 1.
  if (mission >= 1 && mission <= kMissions)
    frontEndLoads(engine()).missionLoad = engine().loadScene(mission + 1);
}

void MenuManger::Sound() {
  PreferenceStore& prefs = engine().prefs();
  const int vol = prefs.get("vol");
  if (vol == 1)
    prefs.set("vol", 0);
  else if (vol == 0)
    prefs.set("vol", 1);
}

void MenuManger::AdCall() {
  AdvertService* adverts = engine().system<AdvertService>();
  if (adverts && adverts->ready()) adverts->show();
}

void MenuManger::Quit() { engine().requestQuit(); }

// No pages are configured for the link buttons: the empty address opens
// nothing.
void MenuManger::MoreApps() { openUrl(""); }
void MenuManger::Twitter() { openUrl(""); }
void MenuManger::Facebook() { openUrl(""); }

void MenuManger::HelpButton() {}

void MenuManger::Panel1Hide() { hide(panel1); }
void MenuManger::Panel2Hide() { hide(panel2); }
void MenuManger::Panel3Hide() { hide(panel3); }
void MenuManger::Panel1Show() { show(panel1); }
void MenuManger::Panel2Show() { show(panel2); }
void MenuManger::Panel3Show() { show(panel3); }

void MenuManger::P1_H() {
  invoke("Panel1Hide", 1);
  Log::info("Hiding Panel 1");
}
void MenuManger::P2_H() {
  invoke("Panel2Hide", 1);
  Log::info("Hiding Panel 2");
}
void MenuManger::P3_H() {
  invoke("Panel3Hide", 1);
  Log::info("Hiding Panel 3");
}
void MenuManger::P1_S() {
  invoke("Panel1Show", 1);
  Log::info("Showing Panel 1");
}
void MenuManger::P2_S() {
  invoke("Panel2Show", 1);
  Log::info("Showing Panel 2");
}
void MenuManger::P3_S() {
  invoke("Panel3Show", 1);
  Log::info("Showing Panel 3");
}

}  // namespace prowl
