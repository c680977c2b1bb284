// Registers the user interface classes with the class registry (Canvas,
// UiRect, GroupSwitches, Image, TextLabel, Button,
// TouchJoystick, MinimapView) and the run dump's
// "labels" section: an array, in scene order, of every label whose object is
// active and whose component is enabled,
//
//   [{"path": "Canvas/Hud/Score", "text": "12"}, ...]
//
// Calling it again changes nothing.
#pragma once

namespace prowl {

void registerUiClasses();

}  // namespace prowl
