// A landed strike as the window shows it: the game runs the strike ground
// (a stag broadside a body length ahead of the predator) and the scene
// renderer draws its frames offscreen, read back as pixels. Needs a display
// (CI runs it under Xvfb); without one it is skipped with the reason. The
// frames are kept as PNGs under the build's test artifacts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/game_runtime.h"
#include "game/player/strike_feedback.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/render/gl/gl.h"
#include "platform/render/gl/scene_renderer.h"
#include "platform/render/screen_capture.h"
#include "platform/ui/button.h"
#include "platform/window/gl_window.h"
#include "support/scene_lookup.h"

namespace prowl {
namespace {

constexpr int kWidth = 320, kHeight = 180;
constexpr double kFrame = 0.02;

class StrikeGround {
 public:
  StrikeGround() {
    ProjectSettings p;
    std::vector<SceneError> errors;
    EXPECT_TRUE(loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", p, errors));
    p.extraScenes.push_back({"Strike", std::string(PROWL_TEST_FIXTURES) + "/animals/strike.yaml"});
    app::registerRuntimeClasses();
    app::RuntimeOptions o;
    o.navMeshCache =
        (std::filesystem::temp_directory_path() / ("prowl-flash-" + std::to_string(::getpid()))).string();
    cache_ = o.navMeshCache;
    runtime_ = std::make_unique<app::GameRuntime>(p, o);
    Log::setEcho(false);
    if (!runtime_->start("Strike", errors))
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
  ~StrikeGround() { std::filesystem::remove_all(cache_); }

  Engine& engine() { return runtime_->engine(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine().frame(kFrame);
  }
  template <class T>
  T& get(std::string_view path) {
    return test::componentAt<T>(engine(), path);
  }

  // Draws the frame as the game stands now, saved as <name>.png.
  FrameImage draw(const std::string& name) {
    target_.bind();
    renderer_.draw(engine(), kWidth, kHeight);
    FrameImage f;
    target_.read(f);
    EXPECT_EQ(renderer_.error(), "");
    const std::filesystem::path dir = PROWL_TEST_ARTIFACTS;
    std::filesystem::create_directories(dir);
    const std::vector<std::uint8_t> png = encodePng(f.width, f.height, f.rgba);
    std::ofstream(dir / (name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return f;
  }

 private:
  std::string cache_;
  std::unique_ptr<app::GameRuntime> runtime_;
  GlWindow window_;
  gl::OffscreenTarget target_;
  SceneRenderer renderer_;
};

float luma(const FrameImage& f, std::size_t pixel) {
  const std::uint8_t* p = &f.rgba[pixel * 4];
  return (static_cast<float>(p[0]) + p[1] + p[2]) / 3;
}

// Pixels of a blood red: strong red, next to no green or blue.
int bloodPixels(const FrameImage& f) {
  int n = 0;
  for (std::size_t i = 0; i < f.rgba.size(); i += 4)
    n += f.rgba[i] > 70 && f.rgba[i + 1] < 30 && f.rgba[i + 2] < 30;
  return n;
}

// Mean brightness of the pixels the mask marks.
float meanOver(const FrameImage& f, const std::vector<bool>& mask) {
  double sum = 0;
  int n = 0;
  for (std::size_t i = 0; i < mask.size(); ++i)
    if (mask[i]) sum += luma(f, i), ++n;
  return n ? static_cast<float>(sum / n) : 0;
}

// The frame of the hit shows the stag lit up, and a few frames on it is
// itself again, with its blood sprayed round it.
TEST(HitFlash, ThePreyLightsUpOnTheFrameOfTheHit) {
  if (const std::string why = GlWindow::displayProblem(); !why.empty())
    GTEST_SKIP() << "no window can be opened here (" << why << ")";
  StrikeGround g;
  SceneObject& stag = test::objectAt(g.engine(), "Stag");
  const auto& body = g.get<CapsuleCollider>("Player");
  const Vec3 s = stag.transform().position();
  Transform& predator = test::objectAt(g.engine(), "Player").transform();
  // A body length from the muzzle to the stag's middle.
  const float muzzle = body.center.z + body.height / 2;
  predator.setPosition({s.x, s.y + 0.4f, s.z - muzzle - body.height});
  g.frames(150);  // the camera settles behind the predator

  // Where the stag is on screen: what changes when it is taken away.
  const FrameImage before = g.draw("hit_flash_before");
  stag.setActive(false);
  const FrameImage empty = g.draw("hit_flash_no_stag");
  stag.setActive(true);
  std::vector<bool> mask(before.rgba.size() / 4);
  int covered = 0;
  for (std::size_t i = 0; i < mask.size(); ++i)
    covered += mask[i] = std::abs(luma(before, i) - luma(empty, i)) > 12;
  ASSERT_GT(covered, 150) << "the stag must stand in view";

  auto& feel = g.get<StrikeFeedback>("Player");
  ASSERT_TRUE(g.get<Button>("Player/HUD/Buttons/Attack").click());
  for (int i = 0; i < 40 && feel.hits() == 0; ++i) g.frames(1);
  ASSERT_EQ(feel.hits(), 1) << "the strike must land";
  const FrameImage hit = g.draw("hit_flash_hit");
  g.frames(10);
  const FrameImage after = g.draw("hit_flash_after");

  const float was = meanOver(before, mask), lit = meanOver(hit, mask), back = meanOver(after, mask);
  EXPECT_GT(lit, was + 35) << "the stag flashes bright on the hit frame";
  EXPECT_LT(back, lit - 35) << "and the flash is gone 0.2 s on";
  EXPECT_EQ(bloodPixels(before), 0);
  // The wider view draws the spray about a third smaller than the old one
  // did; a few dozen blood-red pixels are still plain to see.
  EXPECT_GT(bloodPixels(after), 25) << "the spray and the spill show";
}

}  // namespace
}  // namespace prowl
