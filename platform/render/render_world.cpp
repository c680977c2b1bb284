#include "platform/render/render_world.h"

#include <algorithm>
#include <cstring>

#include "platform/core/file_writer.h"
#include "platform/core/log.h"
#include "platform/render/screen_capture.h"

namespace prowl {

RenderWorld::RenderWorld(std::filesystem::path screenshotFolder) : folder_(std::move(screenshotFolder)) {}

void RenderWorld::componentCreated(Component& c) {
  if (const auto* f = dynamic_cast<const FogSettings*>(&c)) fog_ = Fog{f->enabled, f->color, f->density};
}

bool RenderWorld::requestCapture(std::string_view fileName, int superSize) {
  if (fileName.empty() || !safeFileName(fileName)) {
    Log::warn("screen capture: refused file name \"" + std::string(fileName) + "\"");
    return false;
  }
  if (headless()) {
    Log::info("screen capture: no drawn frame (headless), " + std::string(fileName) + " not written");
    return false;
  }
  pending_.push_back({std::string(fileName), superSize < 1 ? 1 : superSize});
  return true;
}

void RenderWorld::setScreenSize(int width, int height) {
  screenWidth_ = width;
  screenHeight_ = height;
}

int RenderWorld::wantedSuperSize() const {
  int k = 0;
  for (const Request& r : pending_) k = std::max(k, r.superSize);
  return k;
}

void RenderWorld::setFrame(const FrameImage& frame) {
  // The frame is not kept: a super-sized one is large, and it only serves
  // the captures asked for during the frame it shows.
  for (const Request& r : pending_) write(r, frame);
  pending_.clear();
}

void RenderWorld::write(const Request& r, const FrameImage& frame) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.rgba.size() <
          static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4) {
    Log::warn("screen capture: the window gave no usable frame, " + r.fileName + " not written");
    return;
  }
  const bool known = screenWidth_ > 0 && screenHeight_ > 0;
  const auto k = static_cast<std::size_t>(r.superSize);
  const std::size_t w = static_cast<std::size_t>(known ? screenWidth_ : frame.width) * k;
  const std::size_t h = static_cast<std::size_t>(known ? screenHeight_ : frame.height) * k;
  const auto fw = static_cast<std::size_t>(frame.width);
  const auto fh = static_cast<std::size_t>(frame.height);
  // Nearest pixel, a row at a time: an integer ratio repeats each pixel, so a
  // screen-sized frame grows into blocks and a larger one (another
  // capture's) shrinks.
  std::vector<std::uint8_t> row(fw == w && fh == h ? 0 : w * 4);
  auto rowAt = [&](int y) -> const std::uint8_t* {
    const std::size_t sy = static_cast<std::size_t>(y) * fh / h;
    const std::uint8_t* src = &frame.rgba[sy * fw * 4];
    if (row.empty()) return src;
    for (std::size_t x = 0; x < w; ++x) std::memcpy(&row[x * 4], &src[(x * fw / w) * 4], 4);
    return row.data();
  };
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  const std::filesystem::path path = freeScreenshotPath(folder_, r.fileName);
  // A capture never replaces anything: not an earlier picture, not a link
  // or a device planted under the next free name.
  FileWriteRules rules;
  rules.replace = false;
  FileWriter out;
  const bool written =
      out.open(path, rules) &&
      streamPng(static_cast<int>(w), static_cast<int>(h), rowAt,
                [&](const std::uint8_t* data, std::size_t n) { return out.write(data, n); }) &&
      out.commit();
  if (!written) {
    // A half-written picture is worse than none: it would look like a capture.
    out.abandon();
    Log::warn("screen capture: " + (out.error().empty() ? "cannot write " + path.string() : out.error()));
    return;
  }
  written_.push_back(path);
  Log::info("screen capture: " + path.string());
}

}  // namespace prowl
