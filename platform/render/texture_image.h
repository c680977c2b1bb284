// A material's texture file (a PNG) decoded into RGBA pixels, before
// anything goes to the GPU. The image's declared size is checked from its header against
// kMaxTextureSide first, so a small file that claims a huge picture is
// refused before a pixel is unpacked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prowl {

struct TextureImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, top row first
};

// Decodes a PNG from `bytes`; false with `error` ("not a PNG image", "a
// damaged image: ...", "declares 16384 x 16384 pixels, more than 4096 on a
// side") otherwise.
bool decodeTexture(std::string_view bytes, TextureImage& out, std::string& error);

// Reads `path` through the asset reader (a regular file within the
// texture's cap) and decodes it.
bool readTexture(const std::string& path, TextureImage& out, std::string& error);

}  // namespace prowl
