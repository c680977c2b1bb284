/*
 * Ties each HUD component type to the string that stands for it in the class registry, so that
 * scene data can ask for it by name. It only fills the registry and creates no component.
 */
#include "game/hud/hud_classes.h"

#include "game/hud/action_buttons.h"
#include "game/hud/clear_view.h"
#include "game/hud/drink_prompt.h"
#include "game/hud/first_hunt_coach.h"
#include "game/hud/hud_follows_gameplay.h"
#include "game/hud/interface_size.h"
#include "game/hud/map_legend.h"
#include "game/hud/objective_card.h"
#include "game/hud/preset_mark.h"
#include "game/hud/press_click.h"
#include "game/hud/vital_call.h"
#include "game/hud/vital_card.h"
#include "game/hud/way_finder.h"
#include "platform/core/class_registry.h"

namespace prowl {

// The strings are separate from the C++ names: a class can be renamed freely here, but changing
// its string breaks scenes that use the old one. A new HUD component needs its own line.
void registerHudClasses() {
  ClassRegistry::add<ObjectiveCard>("ObjectiveCard");
  ClassRegistry::add<VitalCard>("VitalCard");
  ClassRegistry::add<DrinkPrompt>("DrinkPrompt");
  ClassRegistry::add<PresetMark>("PresetMark");
  // Registered apart from ActionButtons because it sits on the individual buttons as data.
  ClassRegistry::add<ActionButton>("ActionButton");
  ClassRegistry::add<ActionButtons>("ActionButtons");
  ClassRegistry::add<InterfaceSizeChoice>("InterfaceSizeChoice");
  ClassRegistry::add<HudFollowsGameplay>("HudFollowsGameplay");
  ClassRegistry::add<PressClick>("PressClick");
  ClassRegistry::add<WayFinder>("WayFinder");
  ClassRegistry::add<VitalCall>("VitalCall");
  ClassRegistry::add<MapLegend>("MapLegend");
  ClassRegistry::add<ClearView>("ClearView");
  ClassRegistry::add<FirstHuntCoach>("FirstHuntCoach");
}

}  // namespace prowl
