// Turns the running scene's user interface into the flat draw list the
// window renders and tests read: what a player sees, without a window.
//
// Canvases are drawn by sort order, then scene order; inside a canvas every
// active object is drawn in tree order (parents under their children), and a
// canvas nested in another is drawn as a canvas of its own. Per object, in
// order: its Image (tinted by its Button: darker while pressed, dimmed while
// it takes no clicks), its minimap view, its touch joystick, its text label
// (faded on a button that takes no clicks, and never under the interface's
// least text size).
// Building allocates nothing once the list and its scratch space have grown.
#pragma once

#include <vector>

#include "platform/ui/draw_list.h"
#include "platform/ui/font.h"
#include "platform/ui/ui_rect.h"

namespace prowl {

class Engine;

// Builds the whole UI of the running scene into `out` (cleared first), on a
// screen of that many pixels: laid out in layout units and drawn at the
// engine's interface scale (platform/core/interface_scale.h).
void buildUiDrawList(Engine& engine, float screenWidth, float screenHeight, const Font& font,
                     UiDrawList& out);

// Where an object's UI sits, in layout units on a layout of that size: its
// own UiRect's rectangle, or, for an object
// without one (a label on a button), the rectangle of the nearest object
// above it that has one, or the screen.
[[nodiscard]] ScreenRect uiRectOf(const SceneObject& object, float screenWidth, float screenHeight);

class Canvas;
// The enabled canvases on active objects, in draw order (bottom first), into
// `out` (cleared first; its capacity is kept).
void canvasesInDrawOrder(const Scene& scene, std::vector<const Canvas*>& out);

}  // namespace prowl
