// What a player sees of a running scene's user interface, read from the draw
// list the window renders: which glyphs are drawn where, and whether a later
// quad hides them. The font is the game's, with its icon font.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/font.h"
#include "platform/ui/ui_drawing.h"
#include "support/scene_lookup.h"

namespace prowl::test {

class DrawnUi {
 public:
  static constexpr float kWidth = 1280, kHeight = 720;

  DrawnUi() {
    std::string error;
    if (!font_.load(PROWL_FONT_FILE, 48, error, PROWL_ICON_FONT_FILE)) ADD_FAILURE() << error;
  }

  [[nodiscard]] const Font& font() const { return font_; }
  [[nodiscard]] const UiDrawList& list() const { return list_; }

  // Builds the frame's list, as the window would draw it now.
  void build(Engine& engine) { buildUiDrawList(engine, kWidth, kHeight, font_, list_); }

  [[nodiscard]] static ScreenRect rectOf(Engine& engine, std::string_view path) {
    return uiRectOf(objectAt(engine, path), kWidth, kHeight);
  }

  // The index of the first quad that draws `glyph` (one character) with its
  // centre inside `r` and at least `minAlpha` opaque; -1 when none does.
  [[nodiscard]] int glyphAt(const ScreenRect& r, std::string_view glyph, float minAlpha = 0.5f) const {
    UiDrawList one;
    font_.layout(glyph, {0, 0, 200, 100}, 48, TextAlign::Left, {1, 1, 1, 1}, one);
    if (one.quads.size() != 1) return -1;
    const UiQuad& want = one.quads[0];
    for (std::size_t i = 0; i < list_.quads.size(); ++i) {
      const UiQuad& q = list_.quads[i];
      if (q.texture != UiTexture::FontAtlas || q.u0 != want.u0 || q.v0 != want.v0 || q.color.a < minAlpha)
        continue;
      if (r.contains((q.rect.left + q.rect.right) / 2, (q.rect.bottom + q.rect.top) / 2))
        return static_cast<int>(i);
    }
    return -1;
  }

  // Glyph quads at least `minAlpha` opaque whose centres lie inside `r`.
  [[nodiscard]] int glyphsIn(const ScreenRect& r, float minAlpha = 0.5f) const {
    int n = 0;
    for (const UiQuad& q : list_.quads)
      n += q.texture == UiTexture::FontAtlas && q.color.a >= minAlpha &&
           r.contains((q.rect.left + q.rect.right) / 2, (q.rect.bottom + q.rect.top) / 2);
    return n;
  }

  // The same, leaving out glyphs that a later quad dims or hides.
  [[nodiscard]] int readableGlyphsIn(const ScreenRect& r, float minAlpha = 0.5f) const {
    int n = 0;
    for (std::size_t i = 0; i < list_.quads.size(); ++i) {
      const UiQuad& q = list_.quads[i];
      const float x = (q.rect.left + q.rect.right) / 2, y = (q.rect.bottom + q.rect.top) / 2;
      n += q.texture == UiTexture::FontAtlas && q.color.a >= minAlpha && r.contains(x, y) &&
           !coveredAfter(i, x, y);
    }
    return n;
  }

  // Whether a plain quad drawn after quad `index` covers the point at least
  // `minAlpha` opaque: what it draws is then dimmed or hidden.
  [[nodiscard]] bool coveredAfter(std::size_t index, float x, float y, float minAlpha = 0.5f) const {
    for (std::size_t i = index + 1; i < list_.quads.size(); ++i) {
      const UiQuad& q = list_.quads[i];
      if (q.texture == UiTexture::None && q.color.a >= minAlpha && q.rect.contains(x, y)) return true;
    }
    return false;
  }

  // The last plain quad drawn exactly over `r`, or null.
  [[nodiscard]] const UiQuad* plateAt(const ScreenRect& r) const {
    const UiQuad* found = nullptr;
    for (const UiQuad& q : list_.quads)
      if (q.texture == UiTexture::None && q.rect == r) found = &q;
    return found;
  }

 private:
  Font font_;
  UiDrawList list_;
};

}  // namespace prowl::test
