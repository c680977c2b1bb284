#include "platform/ui/font.h"

#if defined(__EMSCRIPTEN__)
#include <stb_truetype.h>
#else
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/core/asset_file.h"

namespace prowl {
namespace {

// Next code point of `s` from `i`; a malformed sequence reads as '?' and
// moves on by one byte, so bad text still draws something.
std::uint32_t nextCodepoint(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // True when byte i + k exists and has the form 10xxxxxx; the size test stops a cut-off sequence
  // from reading past the end.
  auto cont = [&](std::size_t k) {
    return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
  };
  auto bits = [&](std::size_t k) { return static_cast<std::uint32_t>(s[i + k]) & 0x3F; };
  if (b < 0x80) {
    ++i;
    return b;
  }
  if ((b & 0xE0) == 0xC0 && cont(1)) {
    // The lead byte gives the high bits and each continuation byte six more: C3 A9 becomes (3 <<
    // 6) | 0x29 = 0xE9.
    const std::uint32_t c = ((b & 0x1Fu) << 6) | bits(1);
    i += 2;
    return c;
  }
  if ((b & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    const std::uint32_t c = ((b & 0x0Fu) << 12) | (bits(1) << 6) | bits(2);
    i += 3;
    return c;
  }
  if ((b & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    const std::uint32_t c = ((b & 0x07u) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
    i += 4;
    return c;
  }
  // Stray continuation bytes, bad leads and broken sequences end here; moving on one byte makes
  // sure the caller's loop ends.
  ++i;
  return '?';
}

}  // namespace

namespace {

// Where icon fonts and the common symbols live: arrows, geometric shapes,
// miscellaneous symbols and dingbats (a tick, a cross, a star), and the
// private use area icon fonts put their glyphs in.
constexpr std::pair<int, int> kSymbolBlocks[] = {
    {0x2190, 0x21FF}, {0x25A0, 0x25FF}, {0x2600, 0x27BF}, {0xE000, 0xF8FF}};

constexpr int kLargestAtlas = 4096;

// One glyph's coverage as rendered, before it has a place in the atlas.
struct Rendered {
  std::uint32_t codepoint = 0;
  int width = 0, rows = 0;  // pixels
  int left = 0, top = 0;    // from the pen to the bitmap's left and top edges, y up
  float advance = 0;        // pixels
  std::vector<std::uint8_t> coverage;
  int x = 0, y = 0;  // its place in the atlas, y down
};

// Places every glyph on shelves one pixel apart in a `size` square; false
// when they do not fit.
bool pack(std::vector<Rendered>& glyphs, int size) {
  int x = 1, y = 1, shelf = 0;
  for (Rendered& g : glyphs) {
    if (g.width == 0 || g.rows == 0) continue;
    if (x + g.width + 1 > size) {
      x = 1;
      y += shelf + 1;
      shelf = 0;
    }
    if (g.width + 2 > size || y + g.rows + 1 > size) return false;
    g.x = x;
    g.y = y;
    x += g.width + 1;
    shelf = std::max(shelf, g.rows);
  }
  return true;
}

}  // namespace

#if defined(__EMSCRIPTEN__)
// The browser reads only the fonts shipped in its own data file, through
// the small reader its build carries.
namespace {

std::uint32_t bigEndian(const std::string& d, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v = (v << 8) | static_cast<unsigned char>(d[at + static_cast<std::size_t>(i)]);
  return v;
}

bool looksLikeAFont(const std::string& d) {
  if (d.size() < 12) return false;
  const std::uint32_t tag = bigEndian(d, 0, 4);
  if (tag != 0x00010000u && tag != 0x74727565u /* true */ && tag != 0x4F54544Fu /* OTTO */) return false;
  const std::size_t tables = bigEndian(d, 4, 2);
  if (tables == 0 || 12 + 16 * tables > d.size()) return false;
  for (std::size_t t = 0; t < tables; ++t) {
    const std::size_t entry = 12 + 16 * t;
    const std::uint64_t offset = bigEndian(d, entry + 8, 4), length = bigEndian(d, entry + 12, 4);
    if (offset + length > d.size()) return false;
  }
  return true;
}

class Face {
 public:
  bool open(const std::string& bytes, float pixelHeight) {
    bytes_ = bytes;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes_.data());
    if (!looksLikeAFont(bytes_) || !stbtt_InitFont(&info_, data, 0)) return false;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info_, &ascent, &descent, &gap);
    if (ascent - descent <= 0) return false;
    scale_ = stbtt_ScaleForPixelHeight(&info_, pixelHeight);
    ascent_ = static_cast<float>(ascent) * scale_;
    descent_ = static_cast<float>(descent) * scale_;
    gap_ = static_cast<float>(gap) * scale_;
    return true;
  }
  [[nodiscard]] bool has(int codepoint) const { return stbtt_FindGlyphIndex(&info_, codepoint) != 0; }
  bool render(Rendered& g) const {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&info_, static_cast<int>(g.codepoint), &advance, &bearing);
    g.advance = static_cast<float>(advance) * scale_;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&info_, static_cast<int>(g.codepoint), scale_, scale_, &x0, &y0, &x1, &y1);
    g.width = std::max(0, x1 - x0);
    g.rows = std::max(0, y1 - y0);
    g.left = x0;
    g.top = -y0;
    g.coverage.assign(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows), 0);
    if (!g.coverage.empty())
      stbtt_MakeCodepointBitmap(&info_, g.coverage.data(), g.width, g.rows, g.width, scale_, scale_,
                                static_cast<int>(g.codepoint));
    return true;
  }
  float ascent_ = 0, descent_ = 0, gap_ = 0;

 private:
  std::string bytes_;
  stbtt_fontinfo info_{};
  float scale_ = 0;
};

}  // namespace
#else
// Fonts are read by FreeType, a parser made for files of unknown origin; a
// font it refuses, or one whose glyphs it cannot draw, is not used at all.
namespace {

class Face {
 public:
  Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }

  bool open(std::string bytes, float pixelHeight) {
    bytes_ = std::move(bytes);
    if (FT_Init_FreeType(&library_) != 0) return false;
    if (FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes_.data()),
                           static_cast<FT_Long>(bytes_.size()), 0, &face_) != 0)
      return false;
    if (!FT_IS_SCALABLE(face_) || face_->units_per_EM == 0) return false;
    // The pixel height spans the horizontal header's ascent to its descent,
    // as the layout's line box does, rather than one em.
    int ascent = face_->ascender, descent = face_->descender, gap = face_->height - ascent + descent;
    if (const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
        hhea && hhea->Ascender - hhea->Descender > 0) {
      ascent = hhea->Ascender;
      descent = hhea->Descender;
      gap = hhea->Line_Gap;
    }
    if (ascent - descent <= 0) return false;
    const float scale = pixelHeight / static_cast<float>(ascent - descent);
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    request.height = static_cast<FT_Long>(std::lround(scale * static_cast<float>(face_->units_per_EM) * 64));
    if (request.height <= 0 || FT_Request_Size(face_, &request) != 0) return false;
    ascent_ = static_cast<float>(ascent) * scale;
    descent_ = static_cast<float>(descent) * scale;
    gap_ = std::max(0.0f, static_cast<float>(gap) * scale);
    maxSide_ = static_cast<int>(std::ceil(pixelHeight)) * 4;
    return true;
  }
  [[nodiscard]] bool has(int codepoint) const {
    return FT_Get_Char_Index(face_, static_cast<FT_ULong>(codepoint)) != 0;
  }
  // False when FreeType cannot draw the glyph, or draws it far larger than
  // a glyph of this height can be: the font is damaged.
  bool render(Rendered& g) const {
    // Unhinted, as the glyphs are scaled on screen anyway; it also keeps a
    // font's own programs from running.
    if (FT_Load_Char(face_, g.codepoint, FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
      return false;
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0 && bitmap.width > 0) return false;
    if (static_cast<int>(bitmap.width) > maxSide_ || static_cast<int>(bitmap.rows) > maxSide_) return false;
    g.width = static_cast<int>(bitmap.width);
    g.rows = static_cast<int>(bitmap.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    if (std::abs(g.left) > maxSide_ * 4 || std::abs(g.top) > maxSide_ * 4) return false;
    g.advance = static_cast<float>(slot->linearHoriAdvance) / 65536.0f;
    if (!std::isfinite(g.advance) || std::fabs(g.advance) > static_cast<float>(maxSide_ * 4)) return false;
    g.coverage.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows));
    for (int row = 0; row < g.rows; ++row) {
      const unsigned char* from = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      std::copy_n(from, g.width, g.coverage.begin() + static_cast<std::ptrdiff_t>(row) * g.width);
    }
    return true;
  }
  float ascent_ = 0, descent_ = 0, gap_ = 0;

 private:
  std::string bytes_;  // FreeType reads the face from here while it is open
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  int maxSide_ = 0;
};

}  // namespace
#endif

namespace {

// Reads and opens one font; false with `error` naming the file.
bool openFont(const std::filesystem::path& ttf, float pixelHeight, Face& face, std::string& error) {
  std::string bytes;
  if (!readAsset(ttf.string(), AssetKind::Font, bytes, error)) {
    error = ttf.string() + ": cannot read the font: " + error;
    return false;
  }
  if (!face.open(std::move(bytes), pixelHeight)) {
    error = ttf.string() + ": not a usable font";
    return false;
  }
  return true;
}

}  // namespace

bool Font::load(const std::filesystem::path& ttf, float pixelHeight, std::string& error,
                const std::filesystem::path& fallback) {
  atlas_.clear();
  symbols_.clear();
  if (!(pixelHeight >= 4 && pixelHeight <= 256)) {
    error = ttf.string() + ": pixel height " + std::to_string(pixelHeight) + " is outside 4..256";
    return false;
  }
  Face own, borrowed;
  if (!openFont(ttf, pixelHeight, own, error)) return false;
  if (!fallback.empty() && !openFont(fallback, pixelHeight, borrowed, error)) return false;
  return bake(ttf, fallback, own, fallback.empty() ? nullptr : &borrowed, pixelHeight, error);
}

bool Font::loadFromMemory(std::string bytes, float pixelHeight, std::string& error) {
  atlas_.clear();
  symbols_.clear();
  Face face;
  if (!(pixelHeight >= 4 && pixelHeight <= 256) || !face.open(std::move(bytes), pixelHeight)) {
    error = "not a usable font";
    return false;
  }
  return bake<Face>("font", {}, face, nullptr, pixelHeight, error);
}

template <class FaceType>
bool Font::bake(const std::filesystem::path& ttf, const std::filesystem::path& fallback, const FaceType& own,
                const FaceType* borrowed, float pixelHeight, std::string& error) {
  // Printable ASCII, the printable half of Latin-1 (127..159 are controls),
  // then each symbol from the first font that has it.
  std::vector<Rendered> glyphs;
  std::vector<bool> fromFallback;
  auto want = [&](int c, bool second) {
    Rendered g;
    g.codepoint = static_cast<std::uint32_t>(c);
    glyphs.push_back(std::move(g));
    fromFallback.push_back(second);
  };
  // A font that cannot spell the game's words, or an icon font with no
  // symbol, is damaged or meant for something else (a damaged character
  // map reads as a font of empty boxes).
  for (const char c : std::string_view("?0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
    if (!own.has(c)) {
      error = ttf.string() + ": not a usable font (it has no letter '" + std::string(1, c) + "')";
      return false;
    }
  for (int c = 32; c < 127; ++c) want(c, false);
  for (int c = 160; c < 256; ++c) want(c, false);
  bool anySymbol = false;
  for (const auto& [first, last] : kSymbolBlocks)
    for (int c = first; c <= last; ++c) {
      const bool second = borrowed && borrowed->has(c);
      anySymbol = anySymbol || second;
      if (own.has(c))
        want(c, false);
      else if (second)
        want(c, true);
    }
  if (borrowed && !anySymbol) {
    error = fallback.string() + ": not a usable font (it has no symbol)";
    return false;
  }
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    if (!(fromFallback[i] ? *borrowed : own).render(glyphs[i])) {
      error = (fromFallback[i] ? fallback : ttf).string() + ": not a usable font";
      return false;
    }

  int side = 256;
  while (!pack(glyphs, side)) {
    side *= 2;
    if (side > kLargestAtlas) {
      error = ttf.string() + ": the glyphs do not fit a 4096 by 4096 atlas at " +
              std::to_string(pixelHeight) + " pixels";
      return false;
    }
  }
  // The window uploads row 0 as the texture's bottom row.
  atlas_.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
  for (const Rendered& g : glyphs)
    for (int row = 0; row < g.rows; ++row)
      std::copy_n(g.coverage.begin() + static_cast<std::ptrdiff_t>(row) * g.width, g.width,
                  atlas_.begin() + static_cast<std::ptrdiff_t>(side - 1 - (g.y + row)) * side + g.x);
  atlasWidth_ = side;
  atlasHeight_ = side;
  pixelHeight_ = pixelHeight;
  ascent_ = own.ascent_;
  descent_ = own.descent_;
  lineGap_ = own.gap_;

  auto toGlyph = [&](const Rendered& r) {
    Glyph g;
    g.x0 = static_cast<float>(r.left);
    g.x1 = static_cast<float>(r.left + r.width);
    g.y0 = static_cast<float>(r.top - r.rows);
    g.y1 = static_cast<float>(r.top);
    const float fs = static_cast<float>(side);
    g.u0 = static_cast<float>(r.x) / fs;
    g.u1 = static_cast<float>(r.x + r.width) / fs;
    g.v0 = 1 - static_cast<float>(r.y + r.rows) / fs;
    g.v1 = 1 - static_cast<float>(r.y) / fs;
    g.advance = r.advance;
    g.visible = r.width > 0 && r.rows > 0;
    return g;
  };
  glyphs_ = {};
  std::size_t i = 0;
  for (; i < glyphs.size() && glyphs[i].codepoint < 256; ++i)
    glyphs_[glyphs[i].codepoint - kFirst] = toGlyph(glyphs[i]);
  // Controls draw as the stand-in too.
  for (int c = 127; c < 160; ++c) glyphs_[static_cast<std::size_t>(c - kFirst)] = glyphs_['?' - kFirst];
  symbols_.reserve(glyphs.size() - i);
  for (; i < glyphs.size(); ++i) symbols_.emplace_back(glyphs[i].codepoint, toGlyph(glyphs[i]));
  std::sort(symbols_.begin(), symbols_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}

// A code from 256 up that is not in symbols_, or one below 32, takes the '?' entry. The reference
// points into this font and holds only until the next load.
const Font::Glyph& Font::glyph(std::uint32_t codepoint) const {
  if (codepoint >= kFirst + kCount) {
    const auto it = std::lower_bound(symbols_.begin(), symbols_.end(), codepoint,
                                     [](const auto& s, std::uint32_t c) { return s.first < c; });
    if (it != symbols_.end() && it->first == codepoint) return it->second;
  }
  if (codepoint < kFirst || codepoint >= kFirst + kCount) codepoint = '?';
  return glyphs_[codepoint - kFirst];
}

bool Font::has(std::uint32_t codepoint) const {
  if (!loaded()) return false;
  if (codepoint >= kFirst + kCount)
    return std::binary_search(symbols_.begin(), symbols_.end(),
                              std::pair<std::uint32_t, Glyph>{codepoint, {}},
                              [](const auto& a, const auto& b) { return a.first < b.first; });
  // The slots for 127..159 hold copies of '?', so they do not count as glyphs of their own.
  return codepoint >= kFirst && (codepoint < 127 || codepoint >= 160);
}

float Font::lineWidth(std::string_view line, float scale) const {
  float w = 0;
  for (std::size_t i = 0; i < line.size();) w += glyph(nextCodepoint(line, i)).advance;
  return w * scale;
}

float Font::lineHeight(float size) const {
  if (!loaded()) return 0;
  return (ascent_ - descent_ + lineGap_) * size / pixelHeight_;
}

float Font::measure(std::string_view utf8, float size) const {
  if (!loaded() || size <= 0) return 0;
  const float scale = size / pixelHeight_;
  float widest = 0;
  // The <= lets text ending in a newline yield a last empty line; after it start is size() + 1 and
  // the loop ends.
  for (std::size_t start = 0; start <= utf8.size();) {
    std::size_t end = utf8.find('\n', start);
    if (end == std::string_view::npos) end = utf8.size();
    widest = std::max(widest, lineWidth(utf8.substr(start, end - start), scale));
    start = end + 1;
  }
  return widest;
}

void Font::layout(std::string_view utf8, const ScreenRect& rect, float size, TextAlign align, Color color,
                  UiDrawList& out) const {
  if (!loaded() || size <= 0 || utf8.empty()) return;
  const float scale = size / pixelHeight_;
  std::size_t lines = 1;
  for (char c : utf8) lines += c == '\n';
  const float lineBox = (ascent_ - descent_) * scale, gap = lineGap_ * scale;
  // n lines have n - 1 gaps. The first baseline lies one ascent below the block's top: with the
  // rect's middle at 50, block 32 and ascent 24, it is 50 + 16 - 24 = 42.
  const float block = static_cast<float>(lines) * lineBox + static_cast<float>(lines - 1) * gap;
  // Whole pixels keep the glyphs sharp at the baked size.
  float baseline = std::round((rect.bottom + rect.top) / 2 + block / 2 - ascent_ * scale);

  for (std::size_t start = 0; start <= utf8.size();) {
    std::size_t end = utf8.find('\n', start);
    if (end == std::string_view::npos) end = utf8.size();
    const std::string_view line = utf8.substr(start, end - start);
    const float width = lineWidth(line, scale);
    float pen = rect.left;
    if (align == TextAlign::Center) pen = (rect.left + rect.right - width) / 2;
    if (align == TextAlign::Right) pen = rect.right - width;
    pen = std::round(pen);
    for (std::size_t i = 0; i < line.size();) {
      const Glyph& g = glyph(nextCodepoint(line, i));
      if (g.visible) {
        UiQuad q;
        q.rect = {pen + g.x0 * scale, baseline + g.y0 * scale, pen + g.x1 * scale, baseline + g.y1 * scale};
        q.color = color;
        q.texture = UiTexture::FontAtlas;
        q.u0 = g.u0;
        q.v0 = g.v0;
        q.u1 = g.u1;
        q.v1 = g.v1;
        out.quads.push_back(q);
      }
      pen += g.advance * scale;
    }
    baseline -= lineBox + gap;
    start = end + 1;
  }
}

}  // namespace prowl
