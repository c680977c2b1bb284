/*
 * Enters the miscellaneous components in the class registry under the names scene files use.
 */
#include "game/misc/misc_classes.h"

#include "game/misc/audio_play.h"
#include "game/misc/camera_script.h"
#include "game/misc/check_point.h"
#include "game/misc/keyboard_push.h"
#include "game/misc/screenshot_manager.h"
#include "game/misc/shader_fix.h"

namespace prowl {

void registerMiscClasses() {
  ClassRegistry::add<CameraScript>("CameraScript");
  ClassRegistry::add<AudioPlay>("AudioPlay");
  ClassRegistry::add<CheckPoint>("CheckPoint");
  // The registered name differs from the C++ class name here; scenes must use this one.
  ClassRegistry::add<KeyboardPush>("moveee");
  ClassRegistry::add<ShaderFix>("ShaderFix");
  ClassRegistry::add<ScreenshotManager>("ScreenshotManager");
}

}  // namespace prowl
