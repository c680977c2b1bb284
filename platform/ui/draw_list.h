// What the user interface looks like this frame, as a flat list of
// rectangles in screen pixels (origin bottom-left, y up), back to front.
//
// Building the list needs no window: tests read it to see what a player
// would see, and the window's renderer only turns it into triangles. A quad
// is a plain colour, a piece of the font atlas (its texture coordinates
// select the glyph; the atlas's single channel is coverage, multiplied into
// the colour's alpha), or a shape worked out per pixel inside the quad with
// a soft edge one pixel wide: a disc filling it, an arrow pointing to its
// top, a diamond touching its four sides' middles, or a triangle standing on
// its bottom edge with its tip at the top. A quad may turn about its centre.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/ui_rect.h"

namespace prowl {

class SceneObject;

enum class UiTexture { None = 0, FontAtlas = 1, Disc = 2, Arrow = 3, Diamond = 4, Triangle = 5 };

// The shapes scene files name ("square", "disc", "arrow", "diamond",
// "triangle"); nothing for any other word.
[[nodiscard]] inline std::optional<UiTexture> uiShapeNamed(std::string_view name) {
  if (name == "square") return UiTexture::None;
  if (name == "disc") return UiTexture::Disc;
  if (name == "arrow") return UiTexture::Arrow;
  if (name == "diamond") return UiTexture::Diamond;
  if (name == "triangle") return UiTexture::Triangle;
  return std::nullopt;
}
inline constexpr const char* kUiShapeNames = "square, disc, arrow, diamond or triangle";

struct UiQuad {
  ScreenRect rect;
  Color color;  // straight (not premultiplied) alpha, group alpha already applied
  UiTexture texture = UiTexture::None;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas coordinates, 0..1, v0 at the quad's bottom
  float turn = 0;                        // radians, counter-clockwise on screen, about the centre
  const SceneObject* owner = nullptr;  // the object drawn: layout checks tell labels and buttons apart by it
};

// One label as drawn: its font size and the rectangle it is laid into, in
// pixels, so a check can read text sizes without measuring glyphs.
struct UiTextRun {
  const SceneObject* owner = nullptr;
  float size = 0;
  ScreenRect rect;
};

struct UiDrawList {
  std::vector<UiQuad> quads;
  std::vector<UiTextRun> texts;
  // Keeps the capacity, so rebuilding every frame allocates nothing in steady state.
  void clear() {
    quads.clear();
    texts.clear();
  }
};

}  // namespace prowl
