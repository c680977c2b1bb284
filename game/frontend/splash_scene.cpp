#include "game/frontend/splash_scene.h"

#include "platform/core/engine.h"

namespace prowl {

void SplashScene::LoadScene() { engine().startRoutine(*this, LoadNext()); }

Routine SplashScene::LoadNext() {
  co_await waitSeconds(3);
  // Nobody shows this load's progress, so the handle is not kept.
  engine().loadScene(engine().scene().buildIndex() + 1);
}

}  // namespace prowl
