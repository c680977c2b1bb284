/*
 * Looks the key name up once at creation, then on frames where that key reads as down, clicks the
 * object's button if a hit test at its centre finds it.
 */
#include "platform/ui/button_key.h"

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/pointer_router.h"
#include "platform/ui/ui_drawing.h"

namespace prowl {

void ButtonKey::onCreate() {
  code_ = keyCodeFromName(key);
  if (code_ < 0)
    Log::error("ButtonKey on \"" + object().path() + "\": field key: no key named \"" + key +
               "\"; the button takes no key");
}

bool ButtonKey::reachable() const {
  const Button* button = object().find<Button>();
  if (!button || !button->acceptsClicks()) return false;
  auto* router = engine().system<PointerRouter>();
  if (!router || router->screenWidth() <= 0 || router->screenHeight() <= 0) return true;
  const ScreenRect r = uiRectOf(object(), router->layoutWidth(), router->layoutHeight());
  // A rectangle spanning 100 to 300 across and 40 to 80 up is probed at (200, 60); another target
  // there gives false.
  return router->targetAtLayout((r.left + r.right) / 2, (r.bottom + r.top) / 2) == button;
}

void ButtonKey::onFrame() {
  if (code_ < 0 || !engine().input().keyDown(code_)) return;
  // Checked before click(), which would log a warning for a refused press.
  if (!reachable()) return;
  if (Button* button = object().find<Button>()) button->click();
}

}  // namespace prowl
