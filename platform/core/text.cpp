/*
 * Finds control bytes and writes them as visible text, with one shared test for both functions.
 */
#include "platform/core/text.h"

#include <algorithm>
#include <cstdio>

namespace prowl {
namespace {

// Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass as below 0x20 without
// the cast.
bool isControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7f;
}

}  // namespace

bool hasControlCharacters(std::string_view text) { return std::any_of(text.begin(), text.end(), isControl); }

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!isControl(c)) {
      out += c;
      continue;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
    out += hex;
  }
  return out;
}

}  // namespace prowl
