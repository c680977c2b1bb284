// What a player sees of the characters' poses: the predator and a zebra
// drawn side-on by the scene renderer into an offscreen frame and read back.
// Needs a display (CI runs these under Xvfb with a software GL); without one
// they are skipped. Every drawn frame is kept as a PNG under the build's
// test artifacts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/game_runtime.h"
#include "platform/anim/animation_state_machine.h"
#include "platform/anim/rig.h"
#include "platform/core/log.h"
#include "platform/render/gl/gl.h"
#include "platform/render/gl/scene_renderer.h"
#include "platform/render/screen_capture.h"
#include "platform/window/gl_window.h"
#include "support/scene_lookup.h"

namespace prowl {
namespace {

constexpr int kWidth = 480, kHeight = 270;

class Drawn {
 public:
  explicit Drawn(const std::string& fixture) {
    ProjectSettings p;
    std::vector<SceneError> errors;
    EXPECT_TRUE(loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", p, errors));
    p.extraScenes.push_back({"Fixture", std::string(PROWL_TEST_FIXTURES) + "/render/" + fixture + ".yaml"});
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

  // Runs frames of 1/50 s for `seconds`.
  void run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 50 + 0.5); ++i) engine().frame(0.02);
  }

  // Draws, reads and keeps the frame as <name>.png.
  const FrameImage& draw(const std::string& name) {
    target_.bind();
    renderer_.draw(engine(), kWidth, kHeight);
    target_.read(frame_);
    EXPECT_EQ(renderer_.error(), "");
    const std::filesystem::path dir = PROWL_TEST_ARTIFACTS;
    std::filesystem::create_directories(dir);
    const std::vector<std::uint8_t> png = encodePng(frame_.width, frame_.height, frame_.rgba);
    std::ofstream(dir / (name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return frame_;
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

TEST(RigDraw, Explore) {
  SKIP_WITHOUT_DISPLAY();
  Drawn d("rig");
  d.run(0.5);
  d.draw("rig_idle");
  auto& player = test::componentAt<AnimationStateMachine>(d.engine(), "Player");
  player.play("Attack");
  d.run(0.3);
  d.draw("rig_attack");
  auto& zebra = test::componentAt<AnimationStateMachine>(d.engine(), "Zebra");
  zebra.setBool("dieBool", true);
  player.setBool("restBool", true);
  d.run(2);
  d.draw("rig_dead_rest");
}

}  // namespace
}  // namespace prowl
