/*
 * On the frame L goes down, builds a file name from FileName and the local time, then asks the
 * renderer for a capture. An unusable name or a missing renderer is logged and nothing is
 * requested.
 */
#include "game/misc/screenshot_manager.h"

#include <ctime>

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/render/render_world.h"
#include "platform/render/screen_capture.h"

namespace prowl {

void ScreenshotManager::onFrame() {
  if (!engine().input().keyDown(key::L)) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Fills the caller's own struct, where localtime would return shared storage.
  localtime_r(&now, &local);
  const std::optional<std::string> name = screenshotFileName(FileName, local);
  if (!name) {
    Log::warn("ScreenshotManager: FileName \"" + FileName +
              "\" would leave the screenshot folder; not captured");
    return;
  }
  RenderWorld* world = engine().system<RenderWorld>();
  if (!world) {
    Log::warn("ScreenshotManager: no renderer, " + *name + " not written");
    return;
  }
  world->requestCapture(*name, SuperSize);
}

}  // namespace prowl
