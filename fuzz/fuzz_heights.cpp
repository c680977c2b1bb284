// Fuzz target: bytes as a terrain's heights file, for a terrain of as many
// samples as the first byte picks (2 x 2 to 33 x 33). Heights that parse
// are exactly that many finite numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/physics/heights_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t edge = 2 + data[0] % 32;
  const std::size_t want = edge * edge;
  std::vector<float> heights;
  std::string error;
  if (!prowl::parseHeights(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), want, heights,
                           error)) {
    if (error.empty() || !heights.empty()) std::abort();
    return 0;
  }
  if (heights.size() != want) std::abort();
  for (float h : heights)
    if (!std::isfinite(h)) std::abort();
  return 0;
}
