// Fuzz target: bytes as a material's texture file. An image that decodes is
// within the largest texture on both sides and has exactly its pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/asset_file.h"
#include "platform/render/texture_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  prowl::TextureImage image;
  std::string error;
  if (!prowl::decodeTexture(std::string_view(reinterpret_cast<const char*>(data), size), image, error)) {
    if (error.empty() || !image.rgba.empty()) std::abort();
    return 0;
  }
  if (image.width < 1 || image.height < 1 || image.width > prowl::kMaxTextureSide ||
      image.height > prowl::kMaxTextureSide)
    std::abort();
  if (image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
    std::abort();
  return 0;
}
