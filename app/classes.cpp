/*
 * Fills the class registry by calling the demo and game registration functions.
 */
#include "app/classes.h"

#include "app/demo/demo_components.h"
#include "game/game_classes.h"

namespace prowl::app {

void registerAppClasses() {
  demo::registerDemoClasses();
  registerGameClasses();
}

}  // namespace prowl::app
