// What a player sees of the characters' poses: the predator and a zebra
// drawn side-on by the scene renderer into an offscreen frame and read back.
// Needs a display (CI runs these under Xvfb with a software GL); without one
// they are skipped. Every drawn frame is kept as a PNG under the build's
// test artifacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
  const SceneRenderer& renderer() const { return renderer_; }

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

// The fixtures' cameras look along +z from z = -6 with a 50° field: where a
// point of the plane z = 0 lands on the frame, in pixels from the top left.
struct Px {
  int x, y;
};
Px onScreen(Vec3 camera, float x, float y) {
  const float half = 6 * std::tan(25 * kDegToRad);
  const float aspect = static_cast<float>(kWidth) / kHeight;
  const float nx = (x - camera.x) / (half * aspect), ny = (y - camera.y) / half;
  return {static_cast<int>((nx + 1) / 2 * kWidth), static_cast<int>((1 - ny) / 2 * kHeight)};
}

// Pixels of a world box [x0, x1] × [y0, y1] on the plane z = 0 that pass `is`.
template <class Is>
std::vector<bool> mask(const FrameImage& f, Vec3 camera, float x0, float x1, float y0, float y1, Is&& is) {
  const Px a = onScreen(camera, x0, y1), b = onScreen(camera, x1, y0);
  std::vector<bool> out;
  for (int y = std::max(a.y, 0); y < std::min(b.y, kHeight); ++y)
    for (int x = std::max(a.x, 0); x < std::min(b.x, kWidth); ++x) {
      const std::uint8_t* p = &f.rgba[static_cast<std::size_t>((y * kWidth + x) * 4)];
      out.push_back(is(p[0], p[1], p[2]));
    }
  return out;
}

int count(const std::vector<bool>& m) { return static_cast<int>(std::count(m.begin(), m.end(), true)); }

int differing(const std::vector<bool>& a, const std::vector<bool>& b) {
  int n = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
  return n;
}

// The predator's tawny coat: red well over blue, as neither sky, grass nor
// a zebra is.
bool tawny(int r, int g, int b) { return r > b + 45 && r >= g; }
// A zebra's black or white: grey, and dark or bright.
bool zebraInk(int r, int g, int b) {
  const int luma = (r + g + b) / 3;
  return std::abs(r - g) < 22 && std::abs(g - b) < 22 && (luma < 70 || luma > 165);
}

// The predator stands at x = -1.5 facing +x, its fore feet near x = -1; far
// in front of them, where the lunge throws the paws (2.7 to 3.6 ahead of
// the pivot), from knee height down, is only ground while it stands.
TEST(RigDraw, TheForeLegsReachOutOnScreenDuringAnAttack) {
  SKIP_WITHOUT_DISPLAY();
  Drawn d("rig");
  const Vec3 camera{0.5f, 0.9f, -6};
  d.run(0.5);
  const auto inFront = [&](const FrameImage& f) { return mask(f, camera, 1.2f, 2.1f, 0.2f, 0.8f, tawny); };
  const int standing = count(inFront(d.draw("rig_standing")));
  test::componentAt<AnimationStateMachine>(d.engine(), "Player").play("Attack");
  d.run(0.32);
  const int striking = count(inFront(d.draw("rig_striking")));
  EXPECT_LT(standing, 5) << "nothing of the predator out in front while it stands";
  EXPECT_GT(striking, 120) << "the fore legs strike out in front, low, where the paws are (" << striking
                           << " px)";
  d.run(1.2);
  EXPECT_LT(count(inFront(d.draw("rig_struck"))), 5) << "and come back";
}

// Without a shadow map (the middle preset) a body's soft patch lies under
// the body where its pose carries it: in the lunge's pounce the body leaps
// forward in the pose alone, its pivot staying put, and the patch goes with
// it rather than staying behind under an empty spot.
TEST(RigDraw, TheShadowPatchGoesWithThePounce) {
  SKIP_WITHOUT_DISPLAY();
  Drawn d("rig");
  d.engine().quality().select(1, true);
  SceneObject& player = test::objectAt(d.engine(), "Player");
  player.setActive(false);
  d.run(0.1);
  const FrameImage bare = d.draw("pounce_bare");
  player.setActive(true);
  d.run(0.5);
  // The mean column of the ground the predator's patch darkens (its coat
  // left out), below the horizon.
  const auto patchColumn = [&](const FrameImage& f) {
    double sum = 0;
    int n = 0;
    for (int y = kHeight / 2; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * kWidth + x) * 4;
        const int r = f.rgba[i], g = f.rgba[i + 1], b = f.rgba[i + 2];
        const int before = bare.rgba[i] + bare.rgba[i + 1] + bare.rgba[i + 2];
        if (r + g + b > before * 0.88f || tawny(r, g, b)) continue;
        sum += x;
        ++n;
      }
    EXPECT_GT(n, 30) << "no patch";
    return n > 0 ? sum / n : -1.0;
  };
  const double standing = patchColumn(d.draw("pounce_standing"));
  test::componentAt<AnimationStateMachine>(d.engine(), "Player").play("Attack");
  d.run(0.26);
  const double pounced = patchColumn(d.draw("pounce_far"));
  const int metre = onScreen({0.5f, 0.9f, -6}, 1, 0).x - onScreen({0.5f, 0.9f, -6}, 0, 0).x;
  EXPECT_GT(pounced - standing, 1.5 * metre) << "the patch stayed behind the pounce";
}

// The walker is carried along at a walk with the camera keeping pace; the
// legs' band, from the ground to the knees, is compared between frames a
// quarter of the walk's cycle apart. Standing still, the same band barely
// changes over the same time.
TEST(RigDraw, AWalkingAnimalsLegsAreElsewhereAQuarterCycleLater) {
  SKIP_WITHOUT_DISPLAY();
  Drawn d("walkers");
  SceneObject& walker = test::objectAt(d.engine(), "Walker");
  SceneObject& view = test::objectAt(d.engine(), "View");
  const Rig& rig = test::componentAt<Rig>(d.engine(), "Walker");
  const float speed = 1.2f, legs = rig.skeleton().upperLeg + rig.skeleton().lowerLeg;
  const float quarter = rig.rigClips()->gaits.front().stride * legs / 4;  // a quarter of the walk's stride
  const int framesPerQuarter = static_cast<int>(std::lround(quarter / speed / 0.02f));
  float x = 0;
  const auto go = [&](float v, int frames) {
    for (int i = 0; i < frames; ++i) {
      x += v * 0.02f;
      walker.transform().setPosition({x, 0, 0});
      view.transform().setPosition({x, 1, -6});
      d.engine().frame(0.02);
    }
  };
  const auto band = [&](const FrameImage& f) {
    return mask(f, {x, 1, -6}, x - 1.1f, x + 1.1f, 0.0f, 0.45f, zebraInk);
  };
  go(0, 50);
  const auto still0 = band(d.draw("walker_still_0"));
  go(0, framesPerQuarter);
  const auto still1 = band(d.draw("walker_still_1"));
  go(speed, 100);
  const auto walk0 = band(d.draw("walker_walk_0"));
  go(speed, framesPerQuarter);
  const auto walk1 = band(d.draw("walker_walk_1"));
  ASSERT_GT(count(walk0), 80) << "the legs are in the band";
  const int moved = differing(walk0, walk1), rested = differing(still0, still1);
  EXPECT_GT(moved, count(walk0) / 3) << "a quarter cycle on, the legs stand elsewhere";
  EXPECT_LT(rested * 5, moved) << "standing, the legs stay where they are";
}

// A body far off draws its far version and then its outline, still seen
// where it stands and about as big; one only a pixel or two across is left
// out. The zebra walks off straight away from the camera over bare sky, so
// every pixel unlike the empty frame's is the body.
TEST(RigDraw, ADistantBodyDrawsFewerFacesAndATinyOneNone) {
  SKIP_WITHOUT_DISPLAY();
  Drawn d("walkers");
  d.engine().quality().select(1, true);
  test::objectAt(d.engine(), "Pacer").setActive(false);
  SceneObject& walker = test::objectAt(d.engine(), "Walker");
  walker.setActive(false);
  d.run(0.1);
  const FrameImage empty = d.draw("distance_empty");
  const int emptyDrawn = d.renderer().lastFrame().objectsDrawn;
  walker.setActive(true);
  const auto bodyPixels = [&](const FrameImage& f) {
    int n = 0;
    for (std::size_t i = 0; i < f.rgba.size(); i += 4)
      n += std::abs(f.rgba[i] - empty.rgba[i]) + std::abs(f.rgba[i + 1] - empty.rgba[i + 1]) +
               std::abs(f.rgba[i + 2] - empty.rgba[i + 2]) >
           24;
    return n;
  };
  struct Case {
    float distance;  // from the camera
    bool far;        // drawn in fewer faces
    bool drawn;
  };
  int nearPixels = 0;
  for (const Case c :
       {Case{6, false, true}, Case{28, true, true}, Case{60, true, true}, Case{800, false, false}}) {
    walker.transform().setPosition({0, 0, c.distance - 6});
    d.run(0.04);
    const int pixels = bodyPixels(d.draw("distance_" + std::to_string(static_cast<int>(c.distance))));
    EXPECT_EQ(d.renderer().lastFrame().farBodies, c.far ? 1 : 0) << c.distance;
    // The body and its soft patch; the patch stays, a dot under a body
    // that is left out.
    EXPECT_EQ(d.renderer().lastFrame().objectsDrawn, emptyDrawn + (c.drawn ? 2 : 1)) << c.distance;
    if (c.distance == 6) nearPixels = pixels;
    if (!c.drawn) {
      EXPECT_EQ(pixels, 0) << c.distance;
      continue;
    }
    // Seen side-on, the body's area falls with the square of the distance.
    const float expected = static_cast<float>(nearPixels) * 36 / (c.distance * c.distance);
    EXPECT_GT(static_cast<float>(pixels), expected * 0.5f) << c.distance;
    EXPECT_LT(static_cast<float>(pixels), expected * 1.6f) << c.distance;
  }
  EXPECT_GT(nearPixels, 1000);
}

}  // namespace
}  // namespace prowl
