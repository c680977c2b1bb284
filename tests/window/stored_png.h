// Reads back the PNGs our screen capture writes, so tests can look at their
// pixels.
#pragma once

#include <stb_image.h>

#include <cstring>
#include <filesystem>

#include "platform/render/render_world.h"

namespace prowl::window_test {

// RGBA rows, top first; empty when the file cannot be read as a PNG.
inline FrameImage readStoredPng(const std::filesystem::path& file) {
  FrameImage img;
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load(file.c_str(), &w, &h, &channels, 4);
  if (!pixels) return img;
  img.width = w;
  img.height = h;
  img.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(pixels);
  return img;
}

}  // namespace prowl::window_test
