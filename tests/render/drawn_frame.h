// A started fixture scene drawn by the scene renderer into an offscreen
// frame and read back, for the pixel tests of what the window shows. Every
// drawn frame is kept as a PNG under the build's test artifacts.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/game_runtime.h"
#include "platform/core/log.h"
#include "platform/render/gl/gl.h"
#include "platform/render/gl/scene_renderer.h"
#include "platform/render/screen_capture.h"
#include "platform/window/gl_window.h"

namespace prowl::test {

constexpr int kWidth = 320, kHeight = 180;

struct Rgb {
  float r, g, b;  // 0..255
  [[nodiscard]] float luma() const { return (r + g + b) / 3; }
};

// A started fixture scene, a hidden window and the renderer, drawing into an
// offscreen frame of kWidth × kHeight.
class Drawn {
 public:
  // With `ownContent`, files the scene names (textures) are looked up in the
  // fixture folder instead of the game's content.
  explicit Drawn(const std::string& fixture, bool ownContent = false) {
    ProjectSettings p;
    std::vector<SceneError> errors;
    EXPECT_TRUE(loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", p, errors));
    const std::string folder = std::string(PROWL_TEST_FIXTURES) + "/render";
    p.extraScenes.push_back({"Fixture", folder + "/" + fixture + ".yaml"});
    if (ownContent) p.contentRoot = folder;
    app::registerRuntimeClasses();
    runtime_ = std::make_unique<app::GameRuntime>(p, app::RuntimeOptions{});
    Log::setEcho(false);
    if (!runtime_->start("Fixture", errors))
      for (const SceneError& e : errors) ADD_FAILURE() << e.text();
    WindowOptions w;
    w.hidden = true;
    w.vsync = false;
    w.width = kWidth;
    w.height = kHeight;
    std::string error;
    if (!window_.open(w, error)) throw std::runtime_error(error);
    if (!target_.resize(kWidth, kHeight, 0, error)) throw std::runtime_error(error);
  }

  Engine& engine() { return runtime_->engine(); }
  GlWindow& window() { return window_; }
  const SceneRenderer& renderer() const { return renderer_; }

  // Draws and reads the frame, saving it as <name>.png.
  const FrameImage& draw(const std::string& name) {
    target_.bind();
    renderer_.draw(engine(), kWidth, kHeight);
    target_.read(frame_);
    EXPECT_EQ(renderer_.error(), "");
    save(name);
    return frame_;
  }

  void save(const std::string& name) const {
    const std::filesystem::path dir = PROWL_TEST_ARTIFACTS;
    std::filesystem::create_directories(dir);
    const std::vector<std::uint8_t> png = encodePng(frame_.width, frame_.height, frame_.rgba);
    std::ofstream(dir / (name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }

  // Draws into the window's own framebuffer, as the game does, and reads
  // the back buffer before it is shown.
  const FrameImage& drawToWindow(const std::string& name) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    renderer_.draw(engine(), window_.width(), window_.height());
    glReadBuffer(GL_BACK);
    gl::readPixels(window_.width(), window_.height(), frame_);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    save(name);
    return frame_;
  }

  // Mean colour of a row band or a box, in fractions of the frame.
  [[nodiscard]] Rgb mean(float x0, float y0, float x1, float y1) const {
    double r = 0, g = 0, b = 0;
    int n = 0;
    forPixels(x0, y0, x1, y1, [&](Rgb c) {
      r += c.r, g += c.g, b += c.b;
      ++n;
    });
    return {static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n)};
  }
  template <class F>
  void forPixels(float x0, float y0, float x1, float y1, F&& f) const {
    for (int y = static_cast<int>(y0 * kHeight); y < static_cast<int>(y1 * kHeight); ++y)
      for (int x = static_cast<int>(x0 * kWidth); x < static_cast<int>(x1 * kWidth); ++x) {
        const std::uint8_t* p = &frame_.rgba[static_cast<std::size_t>((y * kWidth + x) * 4)];
        f(Rgb{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
      }
  }

 private:
  std::unique_ptr<app::GameRuntime> runtime_;
  GlWindow window_;
  gl::OffscreenTarget target_;
  SceneRenderer renderer_;
  FrameImage frame_;
};

#define SKIP_WITHOUT_DISPLAY()                                          \
  if (const std::string why = GlWindow::displayProblem(); !why.empty()) \
  GTEST_SKIP() << "no window can be opened here (" << why << ")"

inline void expectColor(Rgb got, Color want, float tolerance, const std::string& what) {
  EXPECT_NEAR(got.r, want.r * 255, tolerance) << what;
  EXPECT_NEAR(got.g, want.g * 255, tolerance) << what;
  EXPECT_NEAR(got.b, want.b * 255, tolerance) << what;
}

}  // namespace prowl::test
