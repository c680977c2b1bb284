#include "game/frontend/main_menu.h"

#include "game/frontend/front_end_loads.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "platform/services/advert_service.h"
#include "platform/system/url_opener.h"
#include "platform/ui/group_switches.h"

namespace prowl {

namespace {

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
void MainMenu::onStart() {
  PreferenceStore& prefs = engine().prefs();
  prefs.set("MissionSelected", 1);
  frontEndLoads(engine()).missionLoad.reset();
  // A raise, not a set: the copy in memory may be older than the file.
  prefs.raise("levelscleared", 1);
  engine().clock().setScale(1);
  showMenu(currentMenu);
}

void MainMenu::onFrame() {
  const int vol = engine().prefs().get("vol");
  if (vol == 0) {
    soundIcon->color = Color{1, 1, 1, 1};
    engine().listener().setMasterVolume(1);
  } else if (vol == 1) {
    soundIcon->color = Color{1, 1, 1, 0.5f};
    engine().listener().setMasterVolume(0);
  }
}

void MainMenu::showMenu(Ref<Menu> menu) {
  if (!currentMenu.isSet()) return;
  currentMenu->setIsOpen(false);
  currentMenu = menu;
  currentMenu->setIsOpen(true);
}

void MainMenu::showMenuOver(Ref<Menu> menu) {
  if (!currentMenu.isSet()) return;
  currentMenu = menu;
  currentMenu->setIsOpen(true);
}

void MainMenu::openMenu(Ref<Menu> menu) { menu->setIsOpen(true); }

void MainMenu::closeMenu(Ref<Menu> menu) {
  if (Menu* m = menu.tryGet()) m->setIsOpen(false);
}

void MainMenu::openAcceptMenu() {
  acceptMenu->setIsOpen(true);
  lockMenu->setIsOpen(false);
}

void MainMenu::openLockMenu() {
  acceptMenu->setIsOpen(false);
  lockMenu->setIsOpen(true);
}

// The mission is stored before the test, so a locked one becomes the
// selected mission too. Mission 1 is always open, whatever the store holds.
void MainMenu::selectLevel(int mission) {
  PreferenceStore& prefs = engine().prefs();
  prefs.set("MissionSelected", mission);
  if (mission > 1 && prefs.get("levelscleared") < mission)
    openLockMenu();
  else
    openAcceptMenu();
}

void MainMenu::playSelected() {
  loadingMenu->setIsOpen(true);
  invoke("level1load", 3);
}

// A locked mission, selected by its button before the lock panel opened, or
// asked for by a call, loads as any other: the level select's lock panel,
// whose accept button is closed, is the guard a player meets.
void MainMenu::loadSelectedMission() {
  const int mission = engine().prefs().get("MissionSelected");
  // Mission N lies at build index N + 1.
  if (mission >= 1 && mission <= kMissionCount)
    frontEndLoads(engine()).missionLoad = engine().loadScene(mission + 1);
}

void MainMenu::toggleSound() {
  PreferenceStore& prefs = engine().prefs();
  const int vol = prefs.get("vol");
  if (vol == 1)
    prefs.set("vol", 0);
  else if (vol == 0)
    prefs.set("vol", 1);
}

void MainMenu::showAdvert() {
  AdvertService* adverts = engine().system<AdvertService>();
  if (adverts && adverts->ready()) adverts->show();
}

void MainMenu::quit() { engine().requestQuit(); }

// No pages are configured for the link buttons: the empty address opens
// nothing.
void MainMenu::moreApps() { openUrl(""); }
void MainMenu::openTwitter() { openUrl(""); }
void MainMenu::openFacebook() { openUrl(""); }

void MainMenu::openHelp() {}

void MainMenu::hidePanel1() { hide(panel1); }
void MainMenu::hidePanel2() { hide(panel2); }
void MainMenu::hidePanel3() { hide(panel3); }
void MainMenu::showPanel1() { show(panel1); }
void MainMenu::showPanel2() { show(panel2); }
void MainMenu::showPanel3() { show(panel3); }

void MainMenu::hidePanel1Later() {
  invoke("Panel1Hide", 1);
  Log::info("Hiding Panel 1");
}
void MainMenu::hidePanel2Later() {
  invoke("Panel2Hide", 1);
  Log::info("Hiding Panel 2");
}
void MainMenu::hidePanel3Later() {
  invoke("Panel3Hide", 1);
  Log::info("Hiding Panel 3");
}
void MainMenu::showPanel1Later() {
  invoke("Panel1Show", 1);
  Log::info("Showing Panel 1");
}
void MainMenu::showPanel2Later() {
  invoke("Panel2Show", 1);
  Log::info("Showing Panel 2");
}
void MainMenu::showPanel3Later() {
  invoke("Panel3Show", 1);
  Log::info("Showing Panel 3");
}

}  // namespace prowl
