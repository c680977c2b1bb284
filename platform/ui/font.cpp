/*
 * Bakes one or two fonts into a single-channel atlas and turns UTF-8 text into quads that point
 * into it. load checks the files, gathers symbol code points, packs the glyphs into the first
 * square atlas that holds them, then fills the glyph tables and line metrics. layout and measure
 * split text at newlines, decode it with nextCodepoint and look characters up through glyph.
 * Metrics stay in pixels at the baked height, so text calls scale by size / pixelHeight_.
 */
#include "platform/ui/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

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

std::uint32_t bigEndian(const std::vector<unsigned char>& d, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | d[at + static_cast<std::size_t>(i)];
  return v;
}

// The font reader trusts its input, so a file that is not a single TrueType
// or OpenType font with every table inside the file is turned away first.
bool looksLikeAFont(const std::vector<unsigned char>& d) {
  if (d.size() < 12) return false;
  const std::uint32_t tag = bigEndian(d, 0, 4);
  if (tag != 0x00010000u && tag != 0x74727565u /* true */ && tag != 0x4F54544Fu /* OTTO */) return false;
  const std::size_t tables = bigEndian(d, 4, 2);
  if (tables == 0 || 12 + 16 * tables > d.size()) return false;
  for (std::size_t t = 0; t < tables; ++t) {
    const std::size_t entry = 12 + 16 * t;
    // Both are 32-bit in the file; the 64-bit sum keeps offset + length from wrapping round to a
    // small number that would pass.
    const std::uint64_t offset = bigEndian(d, entry + 8, 4), length = bigEndian(d, entry + 12, 4);
    if (offset + length > d.size()) return false;
  }
  return true;
}

}  // namespace

namespace {

// Where icon fonts and the common symbols live: arrows, geometric shapes,
// miscellaneous symbols and dingbats (a tick, a cross, a star), and the
// private use area icon fonts put their glyphs in.
constexpr std::pair<int, int> kSymbolBlocks[] = {
    {0x2190, 0x21FF}, {0x25A0, 0x25FF}, {0x2600, 0x27BF}, {0xE000, 0xF8FF}};

// info keeps pointing into data after stbtt_InitFont, so the caller must keep data alive and
// unchanged for as long as it uses info.
bool readFont(const std::filesystem::path& ttf, std::vector<unsigned char>& data, stbtt_fontinfo& info,
              std::string& error) {
  std::ifstream in(ttf, std::ios::binary);
  if (!in) {
    error = ttf.string() + ": cannot open the font file";
    return false;
  }
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!looksLikeAFont(data) || !stbtt_InitFont(&info, data.data(), 0)) {
    error = ttf.string() + ": not a TrueType font";
    return false;
  }
  return true;
}

}  // namespace

bool Font::load(const std::filesystem::path& ttf, float pixelHeight, std::string& error,
                const std::filesystem::path& fallback) {
  // Emptying the atlas first makes loaded() false, so every failure below leaves a font that draws
  // nothing, even when an earlier load had succeeded.
  atlas_.clear();
  symbols_.clear();
  std::vector<unsigned char> data, fallbackData;
  stbtt_fontinfo info, fallbackInfo;
  if (!readFont(ttf, data, info, error)) return false;
  if (!fallback.empty() && !readFont(fallback, fallbackData, fallbackInfo, error)) return false;
  // Written as a negated range so that NaN, which fails every ordered comparison, is refused as
  // well.
  if (!(pixelHeight >= 4 && pixelHeight <= 256)) {
    error = ttf.string() + ": pixel height " + std::to_string(pixelHeight) + " is outside 4..256";
    return false;
  }

  // Each symbol comes from the first font that has it.
  std::vector<int> ownSymbols, fallbackSymbols;
  for (const auto& [first, last] : kSymbolBlocks)
    for (int c = first; c <= last; ++c) {
      // Glyph index 0 means the font lacks the character. A code point lands in one list at most,
      // so symbols_ gets no duplicates.
      if (stbtt_FindGlyphIndex(&info, c) != 0)
        ownSymbols.push_back(c);
      else if (!fallback.empty() && stbtt_FindGlyphIndex(&fallbackInfo, c) != 0)
        fallbackSymbols.push_back(c);
    }

  // Printable ASCII, then the printable half of Latin-1; 127..159 are controls.
  std::array<stbtt_packedchar, 95> ascii{};
  std::array<stbtt_packedchar, 96> latin{};
  std::vector<stbtt_packedchar> own(ownSymbols.size()), borrowed(fallbackSymbols.size());
  std::array<stbtt_pack_range, 3> ranges{};
  ranges[0] = {pixelHeight, 32, nullptr, static_cast<int>(ascii.size()), ascii.data(), 0, 0};
  ranges[1] = {pixelHeight, 160, nullptr, static_cast<int>(latin.size()), latin.data(), 0, 0};
  ranges[2] = {pixelHeight, 0, ownSymbols.data(), static_cast<int>(own.size()), own.data(), 0, 0};
  stbtt_pack_range borrowedRange{
      pixelHeight, 0, fallbackSymbols.data(), static_cast<int>(borrowed.size()), borrowed.data(), 0, 0};
  const int rangeCount = own.empty() ? 2 : 3;
  std::vector<std::uint8_t> pixels;
  int w = 256, h = 256;
  // Tries 256, 512, 1024, 2048 and 4096 pixels a side; the next doubling ends in the error. Each
  // try packs everything again into a cleared buffer.
  for (;; w *= 2, h *= 2) {
    if (w > 4096) {
      error = ttf.string() + ": the glyphs do not fit a 4096 by 4096 atlas at " +
              std::to_string(pixelHeight) + " pixels";
      return false;
    }
    pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, pixels.data(), w, h, 0, 1, nullptr)) continue;
    int ok = stbtt_PackFontRanges(&pc, data.data(), 0, ranges.data(), rangeCount);
    if (ok && !borrowed.empty()) ok = stbtt_PackFontRanges(&pc, fallbackData.data(), 0, &borrowedRange, 1);
    stbtt_PackEnd(&pc);
    if (ok) break;
  }

  // The window uploads row 0 as the texture's bottom row.
  atlas_.resize(pixels.size());
  // stb_truetype writes the top row first, so row y moves to h - 1 - y: in a 256-pixel atlas, row
  // 0 becomes row 255.
  for (int y = 0; y < h; ++y)
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * w, w,
                atlas_.begin() + static_cast<std::ptrdiff_t>(h - 1 - y) * w);
  atlasWidth_ = w;
  atlasHeight_ = h;
  pixelHeight_ = pixelHeight;

  // This scale maps ascent - descent to pixelHeight, so ascent_ - descent_ equals the baked
  // height.
  const float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  ascent_ = static_cast<float>(ascent) * scale;
  descent_ = static_cast<float>(descent) * scale;
  lineGap_ = static_cast<float>(gap) * scale;

  // Packed boxes have y down, quads y up, so signs flip and ends swap: yoff -20 and yoff2 4 become
  // y1 20 and y0 -4. Rows 0 to 64 of 256 get v1 = 1 and v0 = 0.75, matching the flipped atlas.
  auto toGlyph = [&](const stbtt_packedchar& p) {
    Glyph g;
    g.x0 = p.xoff;
    g.x1 = p.xoff2;
    g.y0 = -p.yoff2;
    g.y1 = -p.yoff;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    g.u0 = static_cast<float>(p.x0) / fw;
    g.u1 = static_cast<float>(p.x1) / fw;
    g.v0 = 1 - static_cast<float>(p.y1) / fh;
    g.v1 = 1 - static_cast<float>(p.y0) / fh;
    g.advance = p.xadvance;
    // A blank such as the space has an empty box: it moves the pen but makes no quad.
    g.visible = p.x1 > p.x0 && p.y1 > p.y0;
    return g;
  };
  glyphs_ = {};
  // glyphs_ is indexed by code point minus 32: ASCII fills 0..94, the controls 95..127 and Latin-1
  // 128..223.
  for (std::size_t i = 0; i < ascii.size(); ++i) glyphs_[32 + i - kFirst] = toGlyph(ascii[i]);
  for (std::size_t i = 0; i < latin.size(); ++i) glyphs_[160 + i - kFirst] = toGlyph(latin[i]);
  // Controls draw as the stand-in too.
  for (int c = 127; c < 160; ++c) glyphs_[static_cast<std::size_t>(c - kFirst)] = glyphs_['?' - kFirst];
  symbols_.reserve(own.size() + borrowed.size());
  for (std::size_t i = 0; i < own.size(); ++i)
    symbols_.emplace_back(static_cast<std::uint32_t>(ownSymbols[i]), toGlyph(own[i]));
  for (std::size_t i = 0; i < borrowed.size(); ++i)
    symbols_.emplace_back(static_cast<std::uint32_t>(fallbackSymbols[i]), toGlyph(borrowed[i]));
  // glyph and has both search by halves, which needs this order.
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
