#include "game/frontend/tapto_continue.h"

#include "game/frontend/front_end_loads.h"
#include "platform/core/engine.h"

namespace prowl {

void TaptoContinue::LoadMenu() {
  // The load first, so a scene without its loading panel still moves on.
  frontEndLoads(engine()).splashLoad = engine().loadScene(engine().scene().buildIndex() + 1);
  LoadingScreen->setIsOpen(true);
}

}  // namespace prowl
