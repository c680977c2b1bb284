#include "platform/render/render_world.h"

#include <fstream>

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

void RenderWorld::setFrame(FrameImage frame) {
  frame_ = std::move(frame);
  for (const Request& r : pending_) write(r);
  pending_.clear();
}

void RenderWorld::write(const Request& r) {
  if (frame_.width <= 0 || frame_.height <= 0 ||
      frame_.rgba.size() <
          static_cast<std::size_t>(frame_.width) * static_cast<std::size_t>(frame_.height) * 4) {
    Log::warn("screen capture: the window gave no usable frame, " + r.fileName + " not written");
    return;
  }
  const auto k = static_cast<std::size_t>(r.superSize);
  const auto fw = static_cast<std::size_t>(frame_.width);
  const std::size_t w = fw * k;
  const std::size_t h = static_cast<std::size_t>(frame_.height) * k;
  std::vector<std::uint8_t> big(w * h * 4);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x)
      for (std::size_t c = 0; c < 4; ++c)
        big[(y * w + x) * 4 + c] = frame_.rgba[((y / k) * fw + x / k) * 4 + c];
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  const std::filesystem::path path = freeScreenshotPath(folder_, r.fileName);
  const std::vector<std::uint8_t> png = encodePng(static_cast<int>(w), static_cast<int>(h), big);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  if (!out) {
    Log::warn("screen capture: cannot write " + path.string());
    return;
  }
  written_.push_back(path);
  Log::info("screen capture: " + path.string());
}

}  // namespace prowl
