#pragma once

namespace prowl {

// CameraScript, AudioPlay, CheckPoint, KeyboardPush, ShaderFix, ScreenshotManager.
void registerMiscClasses();

}  // namespace prowl
