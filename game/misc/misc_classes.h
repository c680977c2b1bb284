#pragma once

namespace prowl {

// CameraScript, AudioPlay, CheckPoint, moveee, ShaderFix, ScreenshotManager.
void registerMiscClasses();

}  // namespace prowl
