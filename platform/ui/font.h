// Text for the user interface: one TrueType or OpenType font, read by
// FreeType, baked into a coverage atlas once at start, then laid out into
// glyph quads of the UI draw list.
//
// The atlas holds printable ASCII and Latin-1 at one pixel height; other
// sizes scale those glyphs. An optional second font (an icon font) fills the
// symbol blocks glyph by glyph wherever the first has none, so a label can
// mix words and icons ("\uF06E 3"). Text is UTF-8; a character outside the
// baked set is drawn as '?'. Lines break at '\n' only. Laying out allocates
// nothing once the draw list has grown to its steady size.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/ui_rect.h"

namespace prowl {

enum class TextAlign { Left, Center, Right };

class Font {
 public:
  // Bakes the font at `pixelHeight`, with the symbols `fallback` has that
  // `ttf` lacks (none when `fallback` is empty); false with `error` naming
  // the file and what went wrong. A font that failed to load lays out nothing.
  // A font that cannot be read (a folder, a FIFO, one over the font's size
  // cap) or that the font reader refuses or cannot draw gives "not a usable
  // font" or the reading fault, and the font stays unloaded.
  bool load(const std::filesystem::path& ttf, float pixelHeight, std::string& error,
            const std::filesystem::path& fallback = {});
  // The same for a font already in memory, without a fallback.
  bool loadFromMemory(std::string bytes, float pixelHeight, std::string& error);
  [[nodiscard]] bool loaded() const { return !atlas_.empty(); }

  [[nodiscard]] int atlasWidth() const { return atlasWidth_; }
  [[nodiscard]] int atlasHeight() const { return atlasHeight_; }
  // One byte of coverage per pixel, row 0 at the bottom (v = 0).
  [[nodiscard]] const std::vector<std::uint8_t>& atlas() const { return atlas_; }
  [[nodiscard]] float bakedPixelHeight() const { return pixelHeight_; }

  // Appends glyph quads for `text` laid into `rect` at `size` pixels: lines
  // aligned across the rect by `align`, the block centred vertically.
  void layout(std::string_view utf8, const ScreenRect& rect, float size, TextAlign align, Color color,
              UiDrawList& out) const;
  // Width of the widest line at `size` pixels.
  [[nodiscard]] float measure(std::string_view utf8, float size) const;
  // Height of one line at `size` pixels (ascent to descent plus the line gap).
  [[nodiscard]] float lineHeight(float size) const;
  // Whether `codepoint` has a glyph of its own (not the '?' stand-in).
  [[nodiscard]] bool has(std::uint32_t codepoint) const;

 private:
  struct Glyph {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad corners from the pen, pixels, y up
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float advance = 0;
    bool visible = false;
  };
  static constexpr int kFirst = 32;
  static constexpr int kCount = 256 - kFirst;
  [[nodiscard]] const Glyph& glyph(std::uint32_t codepoint) const;
  [[nodiscard]] float lineWidth(std::string_view line, float scale) const;
  // Renders and packs the glyphs of open faces into the atlas.
  template <class FaceType>
  bool bake(const std::filesystem::path& ttf, const std::filesystem::path& fallback, const FaceType& own,
            const FaceType* borrowed, float pixelHeight, std::string& error);

  std::array<Glyph, kCount> glyphs_{};
  // Symbols beyond Latin-1, sorted by code point for a binary search.
  std::vector<std::pair<std::uint32_t, Glyph>> symbols_;
  std::vector<std::uint8_t> atlas_;
  int atlasWidth_ = 0, atlasHeight_ = 0;
  float pixelHeight_ = 0;
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;  // pixels at the baked height; descent negative
};

}  // namespace prowl
