#include "game/frontend/loading_sweep.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/ui_rect.h"

namespace prowl {

void LoadingSweep::onFrame() {
  UiRect* rect = object().find<UiRect>();
  if (!rect || seconds <= 0) return;
  // Unscaled, so it runs on however the game's time is set.
  const double t = std::fmod(engine().clock().unscaledSinceStart() / seconds, 1.0);
  const float across = static_cast<float>(t < 0.5 ? 2 * t : 2 - 2 * t);
  rect->anchorMin.x = across;
  rect->anchorMax.x = across;
}

}  // namespace prowl
