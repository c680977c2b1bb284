/*
 * Calls each area's own registration function in turn; the player step also registers the
 * animation, UI and audio classes, so those have no call here.
 */
#include "game/game_classes.h"

#include "game/animals/animal_classes.h"
#include "game/flow/flow_classes.h"
#include "game/frontend/frontend_classes.h"
#include "game/hud/hud_classes.h"
#include "game/misc/misc_classes.h"
#include "game/player/player_classes.h"
#include "game/scenery/scenery_classes.h"

namespace prowl {

void registerGameClasses() {
  registerFlowClasses();
  registerFrontendClasses();
  registerHudClasses();
  registerPlayerClasses();
  registerAnimalClasses();
  registerMiscClasses();
  registerSceneryClasses();
}

}  // namespace prowl
