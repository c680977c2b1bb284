// The follow camera: behind and above its target along the target's
// heading, aiming a few metres ahead of it, following on springs, and kept
// out of the terrain and of still scenery on the view line; jolting when
// asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/game_runtime.h"
#include "flow/flow_rig.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/render/follow_camera.h"
#include "platform/ui/pointer_router.h"
#include "render/drawn_frame.h"
#include "support/scene_lookup.h"

namespace prowl {
namespace {

void expectNear(Vec3 got, Vec3 want, float tolerance, const char* what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

class Follow {
 public:
  explicit Follow(const std::string& fixture) {
    ProjectSettings p;
    std::vector<SceneError> errors;
    EXPECT_TRUE(loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", p, errors));
    p.extraScenes.push_back({"Fixture", std::string(PROWL_TEST_FIXTURES) + "/render/" + fixture + ".yaml"});
    app::registerRuntimeClasses();
    rt_ = std::make_unique<app::GameRuntime>(p, app::RuntimeOptions{});
    Log::setEcho(false);
    if (!rt_->start("Fixture", errors))
      for (const SceneError& e : errors) ADD_FAILURE() << e.text();
  }
  Engine& engine() { return rt_->engine(); }
  Transform& at(const char* path) { return test::objectAt(engine(), path).transform(); }

 private:
  std::unique_ptr<app::GameRuntime> rt_;
};

TEST(FollowCamera, SitsBehindAndAboveAimingAheadAndSpringsAfterTheTarget) {
  Follow f("follow");
  Engine& engine = f.engine();
  engine.frame(0.02);
  Transform& chase = f.at("Chase");
  Transform& fixed = f.at("Fixed");
  // Found by the tag; the first frame puts it on the spot.
  expectNear(chase.position(), {4, 3, 0}, 1e-3f, "6 behind the hunter along +x, 3 up");
  const Vec3 aim = (Vec3{14, 1, 0} - chase.position()).normalized();
  expectNear(chase.forward(), aim, 1e-3f, "aiming 4 ahead of the hunter");
  expectNear(fixed.position(), {0, 2, 16}, 1e-3f, "4 behind the explicit target, which faces +z");

  // The hunter steps 6 m aside: the camera follows on its spring, closer
  // every frame, never past the spot (no overshoot).
  Transform& hunter = f.at("Hunter");
  hunter.setPosition({10, 0, 6});
  const Vec3 wanted{4, 3, 6};
  const float start = distance(chase.position(), wanted);
  float last = start;
  std::vector<float> gaps;
  for (int i = 0; i < 50; ++i) {
    engine.frame(0.02);
    const float now = distance(chase.position(), wanted);
    EXPECT_LE(now, last + 1e-4f) << "frame " << i;
    last = now;
    gaps.push_back(now);
  }
  // A lag of a fraction of a second: not there yet at 0.04 s, more than
  // half way at 0.2 s, all but settled by 0.6 s.
  EXPECT_GT(gaps[1], start * 0.8f) << "eased, not snapped";
  EXPECT_LT(gaps[9], start * 0.5f) << "no slower than 0.2 s";
  EXPECT_LT(gaps[29], start * 0.05f);
  expectNear(chase.position(), wanted, 0.05f, "settled behind the hunter");

  // No lag follows at once.
  f.at("Post").setPosition({5, 0, 20});
  engine.frame(0.02);
  expectNear(fixed.position(), {5, 2, 16}, 1e-3f, "snapped");
}

TEST(FollowCamera, TurnsTheShortWayRound) {
  Follow f("follow");
  Engine& engine = f.engine();
  engine.frame(0.02);
  Transform& chase = f.at("Chase");
  Transform& hunter = f.at("Hunter");
  // Facing +x (90 degrees), the hunter turns to 190 degrees: the camera must
  // swing the 100 degrees the short way, by the +z side, never through
  // the -z side the long way round would take.
  hunter.setRotation(Quat::euler(0, 190, 0));
  for (int i = 0; i < 60; ++i) {
    engine.frame(0.02);
    const Vec3 off = chase.position() - hunter.position();
    EXPECT_GT(off.z, -0.5f) << "frame " << i << ": swung round the long way";
  }
  const Vec3 off = chase.position() - hunter.position();
  EXPECT_NEAR(off.x, -6 * std::sin(190 / 57.2957795f), 0.05f);
  EXPECT_NEAR(off.z, -6 * std::cos(190 / 57.2957795f), 0.05f);
}

TEST(FollowCamera, NeverInsideTheTerrainOrStillSceneryItIsBackedAgainst) {
  Follow f("follow_blocked");
  Engine& engine = f.engine();
  engine.frame(0.02);
  engine.frame(0.02);
  const auto& ground = test::objectAt(engine, "Slope").find<TerrainCollider>();
  ASSERT_NE(ground, nullptr);

  // Behind the hunter the hill rises over the spot 3 m up: the camera rises
  // over the hill instead.
  const Vec3 hill = f.at("HillCamera").position();
  EXPECT_NEAR(hill.z, 26, 0.01f) << "still 6 m behind";
  EXPECT_GT(hill.y, *ground->heightAt(hill) + 0.25f) << "above the hill";

  // A trunk stands on the view line: the camera comes in in front of it.
  const Vec3 tree = f.at("TreeCamera").position();
  const Vec3 trunk = f.at("Trunk").position();
  EXPECT_GT(tree.z, trunk.z + 0.5f + 0.25f) << "in front of the trunk, with room to spare";
  EXPECT_LT(tree.z, 0) << "still behind the hunter";
  EXPECT_GT(std::hypot(tree.x - trunk.x, tree.z - trunk.z), 0.5f) << "not inside the trunk";

  // A moving body (an animal) on the same line does not pull the view in.
  const Vec3 herd = f.at("HerdCamera").position();
  EXPECT_NEAR(herd.z, -6, 0.01f);
  EXPECT_NEAR(herd.y, 3.3f, 0.01f);
}

// The player, from the level's own camera, stands in the lower third of
// the frame and in its middle; the way ahead fills the rest.
TEST(FollowCamera, ThePlayerSitsInTheLowerThirdOfTheFrame) {
  SKIP_WITHOUT_DISPLAY();
  test::Drawn d("follow_player");
  for (int i = 0; i < 10; ++i) d.engine().frame(0.02);
  const FrameImage with = d.draw("follow-player");
  SceneObject& player = test::objectAt(d.engine(), "Player");
  player.setActive(false);
  const FrameImage& without = d.draw("follow-player-gone");
  // The pixels the player (and its shadow) changed.
  int top = test::kHeight, bottom = -1, left = test::kWidth, right = -1, count = 0;
  for (int y = 0; y < test::kHeight; ++y)
    for (int x = 0; x < test::kWidth; ++x) {
      const std::size_t i = static_cast<std::size_t>((y * test::kWidth + x) * 4);
      int diff = 0;
      for (int c = 0; c < 3; ++c) diff += std::abs(with.rgba[i + c] - without.rgba[i + c]);
      if (diff < 30) continue;
      ++count;
      top = std::min(top, y), bottom = std::max(bottom, y);
      left = std::min(left, x), right = std::max(right, x);
    }
  ASSERT_GT(count, 50) << "the player shows";
  // Rows count from the top of the frame.
  const float middle = (top + bottom) / 2.0f / test::kHeight;
  EXPECT_GT(middle, 2.0f / 3) << "rows " << top << " to " << bottom;
  EXPECT_LT(bottom, test::kHeight - 2) << "whole in the frame";
  EXPECT_NEAR((left + right) / 2.0f / test::kWidth, 0.5f, 0.05f);
}

// A jolt rattles the view within its amplitude, dies away in its time, and
// leaves the camera exactly where it would have been without it, sprung or not.
TEST(FollowCamera, AShakeRattlesAndLeavesNoTrace) {
  // Two runs of the same scene side by side, one of them shaken.
  Follow calm("follow"), shaken("follow");
  for (Follow* f : {&calm, &shaken}) {
    f->engine().frame(0.02);
    // The hunter moves off, so the spring is under way while it shakes.
    f->at("Hunter").setPosition({10, 0, 6});
  }
  auto& camera = test::componentAt<FollowCamera>(shaken.engine(), "Chase");
  camera.shake(0.05f, 0.2f);
  camera.shake(0.01f, 1.0f);  // weaker than the jolt under way: ignored
  float most = 0;
  int moved = 0;
  for (int i = 0; i < 15; ++i) {
    calm.engine().frame(0.02);
    shaken.engine().frame(0.02);
    const Vec3 off = shaken.at("Chase").position() - calm.at("Chase").position();
    expectNear(off, camera.shakeOffset(), 1e-4f, "the only difference is the jolt");
    most = std::max(most, off.length());
    moved += off.length() > 0.005f;
    if (i >= 10) {
      EXPECT_EQ(camera.shakeOffset().length(), 0.0f) << "over after 0.2 s, frame " << i;
    }
  }
  EXPECT_GE(moved, 5) << "it rattles for several frames";
  EXPECT_LE(most, 0.05f * std::sqrt(3.0f) + 1e-4f);
  EXPECT_GT(most, 0.02f);
}

// Headings in degrees about +y, and the short way from one to another.
float yawOf(Vec3 forward) { return std::atan2(forward.x, forward.z) * 57.2957795f; }
float turn(float from, float to) {
  float d = std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
  return d;
}

// Mission 1's own camera behind the predator steered by the stick.
class LevelView {
 public:
  LevelView() : game_("Level01") { game_.settle(); }
  Engine& engine() { return game_.engine(); }
  app::GameRuntime& runtime() { return game_.runtime(); }
  void frames(int n) { game_.frames(n); }
  void press(const char* button) { EXPECT_TRUE(game_.click(button)) << button; }
  // How far the view's heading is turned from the predator's, in degrees;
  // positive to the predator's right.
  float away() {
    return turn(yawOf(game_.at("Player").transform().forward()),
                yawOf(game_.at("World/Main Camera").transform().forward()));
  }

 private:
  flow_test::Game game_;
};

// Turned by the stick and let go, the view follows the predator's turn
// closely, comes round behind it from one side only (no swinging past the
// heading and back) and is settled within half a second.
TEST(FollowCamera, TheLevelsViewSettlesBehindATurnWithoutSwingingPast) {
  const struct {
    const char* name;
    float h, v;
    bool run;
  } turns[] = {
      {"on the spot, right", 1, 0, false},
      {"on the spot, left, gently", -0.5f, 0, false},
      {"walking", 1, 1, false},
      {"running", -1, 1, true},
  };
  for (const auto& t : turns) {
    SCOPED_TRACE(t.name);
    LevelView view;
    if (t.run) view.press("Player/HUD/Buttons/Run");
    Joystick& j = view.engine().input().joystick();
    j.set(t.h, t.v);
    float most = 0;
    for (int i = 0; i < 96; ++i) {  // 1.5 s of turning
      view.frames(1);
      most = std::max(most, std::abs(view.away()));
    }
    EXPECT_LT(most, 10) << "little lag while turning";
    j.set(0, t.v);  // straight on from here
    const float start = view.away();
    EXPECT_LT(start * t.h, 0) << "behind the turn, not ahead of it";
    float last = std::abs(start);
    for (int i = 0; i < 64; ++i) {
      view.frames(1);
      const float now = view.away();
      EXPECT_GE(now * start, -0.01f * std::abs(start))
          << "frame " << i << ": swung past the heading to " << now;
      EXPECT_LE(std::abs(now), last + 0.02f) << "frame " << i << ": turned back";
      last = std::abs(now);
      if (i == 31) {
        EXPECT_LT(std::abs(now), 1) << "settled by half a second";
      }
    }
  }
}

// A drag on the free middle of the screen turns the view about the predator
// as far as the finger went; held, it stays; let go, it waits a moment and
// glides back behind the predator without passing it. The middle of the
// screen is free of the HUD to drag on (and to see the hunt in).
TEST(FollowCamera, ADragOnTheFreeScreenLooksRoundAndTheViewSpringsBackBehind) {
  LevelView view;
  PointerRouter& router = view.runtime().pointers();
  router.setScreenSize(1280, 720);
  for (float x = 0.3f; x <= 0.701f; x += 0.05f)
    for (float y = 0.25f; y <= 0.751f; y += 0.05f)
      EXPECT_TRUE(router.freeAt(x * 1280, y * 720))
          << "the HUD covers " << x << ", " << y << " of the screen";
  router.pointerDown(1, 500, 400);
  for (int i = 1; i <= 8; ++i) {
    router.pointerMove(1, 500 + 40.0f * i, 400);  // a quarter of the width in eight moves
    view.frames(1);
  }
  const float dragTurn = test::componentAt<FollowCamera>(view.engine(), "World/Main Camera").dragTurn;
  EXPECT_NEAR(view.away(), dragTurn / 4, 1) << "turned as far as the finger went";
  view.frames(32);
  EXPECT_NEAR(view.away(), dragTurn / 4, 1) << "held where it was looked";
  router.pointerUp(1, 820, 400);
  float last = view.away();
  for (int i = 0; i < 160; ++i) {
    view.frames(1);
    const float now = view.away();
    EXPECT_GE(now, -0.05f) << "frame " << i << ": swung past behind";
    EXPECT_LE(now, last + 0.01f) << "frame " << i;
    last = now;
    if (i == 20) {
      EXPECT_GT(now, dragTurn / 4 - 2) << "a moment to look before it goes home";
    }
  }
  EXPECT_LT(last, 1) << "back behind the predator";
}

}  // namespace
}  // namespace prowl
