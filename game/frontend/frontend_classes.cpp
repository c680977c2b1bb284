/*
 * Ties the name strings of the front end's components to the C++ classes that implement them.
 * Several names differ from their class, such as "MenuManger" for `MainMenu`, so renaming a class
 * leaves its string as it is.
 */
#include "game/frontend/frontend_classes.h"

#include "game/animals/mission_objective_text.h"
#include "game/frontend/level_loading_label.h"
#include "game/frontend/level_tile.h"
#include "game/frontend/loading_sweep.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/mission_briefing.h"
#include "game/frontend/mission_loading_label.h"
#include "game/frontend/quality_presets.h"
#include "game/frontend/sound_icon.h"
#include "game/frontend/splash_loading_label.h"
#include "game/frontend/splash_progress.h"
#include "game/frontend/splash_scene.h"
#include "game/frontend/tap_to_continue.h"
#include "platform/core/class_registry.h"
#include "platform/ui/start_calls.h"
#include "platform/ui/ui_classes.h"

namespace prowl {

void registerFrontendClasses() {
  registerUiClasses();
  ClassRegistry::add<StartCalls>("StartCalls");
  ClassRegistry::add<MainMenu>("MenuManger");
  ClassRegistry::add<SplashScene>("SplashScene");
  ClassRegistry::add<TapToContinue>("TaptoContinue");
  // The three labels differ only in the handle they watch: this one follows `missionLoad`, the
  // next `splashLoad` and the third `levelLoad`. Swapping two names would leave a loading screen
  // showing the progress of another screen's load.
  ClassRegistry::add<MissionLoadingLabel>("LoadingPercentage");
  ClassRegistry::add<SplashLoadingLabel>("LoadingPercentage1");
  ClassRegistry::add<LevelLoadingLabel>("LoadingPercentage2");
  ClassRegistry::add<MissionObjectiveText>("MissionObjectiveText");
  ClassRegistry::add<LevelTile>("LevelTile");
  ClassRegistry::add<MissionBriefing>("MissionBriefing");
  ClassRegistry::add<SoundIcon>("SoundIcon");
  ClassRegistry::add<QualityPresets>("QualityPresets");
  ClassRegistry::add<SplashProgress>("SplashProgress");
  ClassRegistry::add<LoadingSweep>("LoadingSweep");
}

}  // namespace prowl
