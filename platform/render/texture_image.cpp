#include "platform/render/texture_image.h"

#include <stb_image.h>

#include <cstdint>
#include <limits>

#include "platform/core/asset_file.h"

namespace prowl {
namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

// The image reader grows its buffer by what each chunk's length claims
// before it looks at the bytes, so a length that runs past the end of the
// file would have it ask for gigabytes; such a file is damaged anyway.
bool chunksInside(std::string_view bytes) {
  std::size_t at = kPngSignature.size();
  while (at + 12 <= bytes.size()) {
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(bytes[at + i]);
    if (length > bytes.size() - at - 12) return false;
    if (bytes.substr(at + 4, 4) == "IEND") return true;
    at += 12 + length;
  }
  return false;
}

}  // namespace

bool decodeTexture(std::string_view bytes, TextureImage& out, std::string& error) {
  out = {};
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    error = "larger than the image reader takes";
    return false;
  }
  if (!textureHeaderAcceptable(bytes, error)) return false;
  if (!chunksInside(bytes)) {
    error = "a damaged image: a chunk runs past the end of the file";
    return false;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, n = 0;
  if (!stbi_info_from_memory(data, length, &w, &h, &n)) {
    error = "a damaged image: " + std::string(stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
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
