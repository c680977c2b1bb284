#include "game/frontend/tap_to_continue.h"

#include "game/frontend/front_end_loads.h"
#include "platform/core/engine.h"

namespace prowl {

void TapToContinue::loadMenu() {
  // The load first, so a scene without its loading panel still moves on.
  frontEndLoads(engine()).splashLoad = engine().loadScene(engine().scene().buildIndex() + 1);
  loadingScreen->setIsOpen(true);
}

}  // namespace prowl
