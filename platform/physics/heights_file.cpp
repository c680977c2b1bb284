#include "platform/physics/heights_file.h"

#include <charconv>
#include <cmath>

#include "platform/core/asset_file.h"

namespace prowl {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

bool parseHeights(std::string_view text, std::size_t want, std::vector<float>& out, std::string& error) {
  out.clear();
  out.reserve(want);
  // Counted past `want` without being kept, so the error can say how many
  // there were at no cost in memory.
  std::size_t count = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    while (p != end && isSpace(*p)) ++p;
    if (p == end) break;
    const char* start = p;
    if (*p == '+') ++p;
    float h = 0;
    const auto [next, ec] = std::from_chars(p, end, h);
    // A number runs to the next space; "1.5x" is not one.
    if (ec != std::errc() || !std::isfinite(h) || (next != end && !isSpace(*next)) ||
        (p != start && p != end && *p == '-')) {
      error = "has something other than a number after " + std::to_string(count) + " heights";
      out.clear();
      return false;
    }
    if (count < want) out.push_back(h);
    ++count;
    p = next;
  }
  if (count != want) {
    error = "has " + std::to_string(count) + " heights, " + std::to_string(want) + " needed";
    out.clear();
    return false;
  }
  return true;
}

bool readHeightsFile(const std::string& path, std::size_t want, std::vector<float>& out, std::string& error) {
  std::string text;
  if (!readAsset(path, AssetKind::Heights, text, error)) return false;
  return parseHeights(text, want, out, error);
}

}  // namespace prowl
