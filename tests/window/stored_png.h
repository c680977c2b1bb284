// Reads back the PNGs our screen capture writes (one IDAT of stored
// deflate blocks, filter 0 on every row), so tests can look at their pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/render/render_world.h"

namespace prowl::window_test {

// RGBA rows, top first; empty when the file is not one of ours.
inline FrameImage readStoredPng(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto be32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]);
  };
  FrameImage img;
  if (b.size() < 41) return img;
  img.width = static_cast<int>(be32(16));
  img.height = static_cast<int>(be32(20));
  const std::size_t idat = 33;
  const std::size_t end = idat + 8 + be32(idat);
  std::vector<unsigned char> raw;
  for (std::size_t at = idat + 8 + 2; at + 5 <= end - 4;) {
    const std::size_t n = b[at + 1] | b[at + 2] << 8;
    raw.insert(raw.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 5),
               b.begin() + static_cast<std::ptrdiff_t>(at + 5 + n));
    at += 5 + n;
    if (b[at - 5 - n] & 1) break;
  }
  const std::size_t row = static_cast<std::size_t>(img.width) * 4;
  for (std::size_t y = 0; y < static_cast<std::size_t>(img.height) && (y + 1) * (row + 1) <= raw.size(); ++y)
    img.rgba.insert(img.rgba.end(), raw.begin() + static_cast<std::ptrdiff_t>(y * (row + 1) + 1),
                    raw.begin() + static_cast<std::ptrdiff_t>((y + 1) * (row + 1)));
  return img;
}

}  // namespace prowl::window_test
