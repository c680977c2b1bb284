// The HUD as the window draws it: a draw list built from the running scene
// and drawn by the UI renderer into an offscreen 1280 x 720 frame in a hidden
// window, then read back, for pixel tests of what the player sees. Each frame
// is kept as a PNG under the build's test artifacts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/render/gl/gl.h"
#include "platform/render/gl/ui_renderer.h"
#include "platform/render/render_world.h"
#include "platform/render/screen_capture.h"
#include "platform/window/gl_window.h"
#include "support/drawn_ui.h"

namespace prowl::test {

class HudFrame {
 public:
  static constexpr int kW = static_cast<int>(DrawnUi::kWidth), kH = static_cast<int>(DrawnUi::kHeight);

  HudFrame() {
    WindowOptions w;
    w.hidden = true;
    w.vsync = false;
    w.width = 320;
    w.height = 180;
    std::string error;
    if (!window_.open(w, error)) throw std::runtime_error(error);
    if (!target_.resize(kW, kH, 0, error)) throw std::runtime_error(error);
    renderer_ = std::make_unique<UiRenderer>(ui_.font());
  }

  DrawnUi& ui() { return ui_; }

  // Builds the scene's UI and draws it over black; saves <name>.png.
  const FrameImage& draw(Engine& engine, const std::string& name) {
    ui_.build(engine);
    target_.bind();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer_->draw(ui_.list(), kW, kH);
    target_.read(frame_);
    const std::filesystem::path dir = PROWL_TEST_ARTIFACTS;
    std::filesystem::create_directories(dir);
    const std::vector<std::uint8_t> png = encodePng(frame_.width, frame_.height, frame_.rgba);
    std::ofstream(dir / (name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return frame_;
  }

  // The pixel at screen (x, y), origin bottom-left as the HUD lays out.
  [[nodiscard]] Color at(float x, float y) const {
    const int px = static_cast<int>(x), row = kH - 1 - static_cast<int>(y);
    if (px < 0 || px >= kW || row < 0 || row >= kH) return {};
    const std::uint8_t* p = &frame_.rgba[static_cast<std::size_t>((row * kW + px) * 4)];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
  }

  // Whether the pixel at (x, y) is `c` within `tolerance` on every channel.
  [[nodiscard]] bool is(float x, float y, Color c, float tolerance = 0.16f) const {
    const Color p = at(x, y);
    return std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance &&
           std::abs(p.b - c.b) <= tolerance;
  }

  struct Coverage {
    int inside = 0, all = 0, lowerHalf = 0;
    [[nodiscard]] float share() const {
      return all ? static_cast<float>(inside) / static_cast<float>(all) : 0;
    }
    // Of the pixels in colour, the share in the rectangle's lower half.
    [[nodiscard]] float lower() const {
      return inside ? static_cast<float>(lowerHalf) / static_cast<float>(inside) : 0;
    }
  };
  // How much of `r` is drawn in colour `c`.
  [[nodiscard]] Coverage coverage(const ScreenRect& r, Color c) const {
    Coverage out;
    const float mid = (r.bottom + r.top) / 2;
    for (float y = r.bottom + 0.5f; y < r.top; y += 1)
      for (float x = r.left + 0.5f; x < r.right; x += 1) {
        ++out.all;
        if (is(x, y, c)) {
          ++out.inside;
          out.lowerHalf += y < mid;
        }
      }
    return out;
  }

 private:
  GlWindow window_;
  gl::OffscreenTarget target_;
  DrawnUi ui_;
  std::unique_ptr<UiRenderer> renderer_;
  FrameImage frame_;
};

}  // namespace prowl::test
