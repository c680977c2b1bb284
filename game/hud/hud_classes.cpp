#include "game/hud/hud_classes.h"

#include "game/hud/drink_prompt.h"
#include "game/hud/hud_follows_gameplay.h"
#include "game/hud/interface_size.h"
#include "game/hud/objective_card.h"
#include "game/hud/preset_mark.h"
#include "game/hud/press_click.h"
#include "game/hud/stance_mark.h"
#include "game/hud/vital_card.h"
#include "platform/core/class_registry.h"

namespace prowl {

void registerHudClasses() {
  ClassRegistry::add<ObjectiveCard>("ObjectiveCard");
  ClassRegistry::add<VitalCard>("VitalCard");
  ClassRegistry::add<DrinkPrompt>("DrinkPrompt");
  ClassRegistry::add<PresetMark>("PresetMark");
  ClassRegistry::add<InterfaceSizeChoice>("InterfaceSizeChoice");
  ClassRegistry::add<StanceMark>("StanceMark");
  ClassRegistry::add<HudFollowsGameplay>("HudFollowsGameplay");
  ClassRegistry::add<PressClick>("PressClick");
}

}  // namespace prowl
