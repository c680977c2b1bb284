#include "platform/render/texture_image.h"

#include <stb_image.h>

#include <limits>

#include "platform/core/asset_file.h"

namespace prowl {

bool decodeTexture(std::string_view bytes, TextureImage& out, std::string& error) {
  out = {};
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    error = "larger than the image reader takes";
    return false;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, n = 0;
  if (!stbi_info_from_memory(data, length, &w, &h, &n)) {
    error = "not an image the game can read";
    return false;
  }
  if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide) {
    error = "declares " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " +
            std::to_string(kMaxTextureSide) + " on a side";
    return false;
  }
  stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &n, 4);
  if (!pixels) {
    error = std::string("a damaged image: ") + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
    return false;
  }
  // The header was read once more by the decoder; it must have said the same.
  if (w > 0 && h > 0 && w <= kMaxTextureSide && h <= kMaxTextureSide) {
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  }
  stbi_image_free(pixels);
  if (out.rgba.empty()) {
    error = "a damaged image";
    return false;
  }
  return true;
}

bool readTexture(const std::string& path, TextureImage& out, std::string& error) {
  std::string bytes;
  return readAsset(path, AssetKind::Texture, bytes, error) && decodeTexture(bytes, out, error);
}

}  // namespace prowl
