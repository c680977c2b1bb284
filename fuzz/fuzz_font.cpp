// Fuzz target: bytes as a font file, opened and baked as the game bakes its
// own (a small pixel height keeps each run short), then laid out and
// measured; whatever the bytes, loading either succeeds with a sound atlas
// and glyphs inside it, or fails with an error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ui/font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  prowl::Font font;
  std::string error;
  if (!font.loadFromMemory(std::string(reinterpret_cast<const char*>(data), size), 8, error)) {
    if (error.empty() || font.loaded()) std::abort();
    return 0;
  }
  if (font.atlas().size() != static_cast<std::size_t>(font.atlasWidth()) * font.atlasHeight()) std::abort();
  prowl::UiDrawList list;
  font.layout("Hunt \xC3\xA9\xE2\x9C\x93 \xEF\x86\xB0\n?", {0, 0, 200, 40}, 12, prowl::TextAlign::Center,
              prowl::Color{1, 1, 1, 1}, list);
  for (const prowl::UiQuad& q : list.quads)
    if (!(q.u0 >= 0 && q.u1 <= 1 && q.v0 >= 0 && q.v1 <= 1) || !std::isfinite(q.rect.left)) std::abort();
  if (!std::isfinite(font.measure("Wj\xC3\xBF", 30)) || !std::isfinite(font.lineHeight(30))) std::abort();
  return 0;
}
