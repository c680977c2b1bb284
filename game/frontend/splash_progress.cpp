/*
 * Fills the bar by the time since the level loaded, as a share of `seconds`.
 */
#include "game/frontend/splash_progress.h"

#include "platform/core/engine.h"
#include "platform/ui/image.h"

namespace prowl {

void SplashProgress::onFrame() {
  Image* bar = object().find<Image>();
  if (!bar || seconds <= 0) return;
  // With seconds at 3, 1.5 seconds in gives 0.5.
  bar->setFillAmount(static_cast<float>(engine().clock().sinceLevelLoad() / seconds));
}

}  // namespace prowl
