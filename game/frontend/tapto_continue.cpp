#include "game/frontend/tapto_continue.h"

#include "platform/core/engine.h"

namespace prowl {

std::shared_ptr<LoadHandle> TaptoContinue::async1;

void TaptoContinue::LoadMenu() {
  // The load first, so a scene without its loading panel still moves on.
  async1 = engine().loadScene(engine().scene().buildIndex() + 1);
  LoadingScreen->setIsOpen(true);
}

}  // namespace prowl
