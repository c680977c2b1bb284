/*
 * Enters the scenery's component classes in the ClassRegistry, each under a string equal to its
 * class name.
 */
#include "game/scenery/scenery_classes.h"

#include "game/scenery/atmo_xfade.h"
#include "game/scenery/emission.h"
#include "game/scenery/fly_cabway.h"
#include "game/scenery/level_triggers.h"
#include "game/scenery/texture_pan.h"

namespace prowl {

// A new scenery component needs its own line here, with its header included above; nothing in this
// function finds classes by itself.
void registerSceneryClasses() {
  ClassRegistry::add<EmissionPulse>("EmissionPulse");
  ClassRegistry::add<EmissionSymbol>("EmissionSymbol");
  ClassRegistry::add<Elevator>("Elevator");
  ClassRegistry::add<OpenDoor>("OpenDoor");
  ClassRegistry::add<DeactivateBat>("DeactivateBat");
  ClassRegistry::add<AtmoXfade>("AtmoXfade");
  ClassRegistry::add<TexturePan>("TexturePan");
  ClassRegistry::add<FlyCabway>("FlyCabway");
  ClassRegistry::add<FlyWayPoint>("FlyWayPoint");
  ClassRegistry::add<LockPassenger>("LockPassenger");
}

}  // namespace prowl
