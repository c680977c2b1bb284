// The follow camera: behind and above its target along the target's heading,
// looking at it, easing after it when it moves, jolting when asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/game_runtime.h"
#include "platform/core/log.h"
#include "platform/render/follow_camera.h"
#include "support/scene_lookup.h"

namespace prowl {
namespace {

void expectNear(Vec3 got, Vec3 want, float tolerance, const char* what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

TEST(FollowCamera, SitsBehindAndAboveAndEasesAfterTheTarget) {
  ProjectSettings p;
  std::vector<SceneError> errors;
  ASSERT_TRUE(loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", p, errors));
  p.extraScenes.push_back({"Fixture", std::string(PROWL_TEST_FIXTURES) + "/render/follow.yaml"});
  app::registerRuntimeClasses();
  app::GameRuntime rt(p, {});
  Log::setEcho(false);
  ASSERT_TRUE(rt.start("Fixture", errors));
  Engine& engine = rt.engine();
  engine.frame(0.02);

  Transform& chase = test::objectAt(engine, "Chase").transform();
  Transform& fixed = test::objectAt(engine, "Fixed").transform();
  // Found by the tag; the first frame puts it on the spot.
  expectNear(chase.position(), {4, 3, 0}, 1e-3f, "behind the hunter along +x, 3 up");
  const Vec3 look = (Vec3{10, 1, 0} - chase.position()).normalized();
  expectNear(chase.forward(), look, 1e-3f, "looking at the hunter's chest");
  expectNear(fixed.position(), {0, 2, 16}, 1e-3f, "4 behind the explicit target, which faces +z");

  // The hunter turns to face +z and walks on: the camera eases behind it.
  Transform& hunter = test::objectAt(engine, "Hunter").transform();
  hunter.setPosition({10, 0, 10});
  hunter.setRotation(Quat::identity());
  const Vec3 wanted{10, 3, 4};
  float last = distance(chase.position(), wanted);
  for (int i = 0; i < 5; ++i) {
    engine.frame(0.1);
    const float now = distance(chase.position(), wanted);
    EXPECT_LT(now, last) << "closer every frame";
    last = now;
  }
  EXPECT_GT(last, 0.05f) << "eased, not snapped";
  for (int i = 0; i < 40; ++i) engine.frame(0.1);
  expectNear(chase.position(), wanted, 0.05f, "settled behind the hunter");
  // Smoothing 0 follows at once.
  test::objectAt(engine, "Post").transform().setPosition({5, 0, 20});
  engine.frame(0.02);
  expectNear(fixed.position(), {5, 2, 16}, 1e-3f, "snapped");
}

// A jolt rattles the view within its amplitude, dies away in its time, and
// leaves the camera exactly where it would have been without it, eased or not.
TEST(FollowCamera, AShakeRattlesAndLeavesNoTrace) {
  ProjectSettings p;
  std::vector<SceneError> errors;
  ASSERT_TRUE(loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", p, errors));
  p.extraScenes.push_back({"Fixture", std::string(PROWL_TEST_FIXTURES) + "/render/follow.yaml"});
  app::registerRuntimeClasses();
  // Two runs of the same scene side by side, one of them shaken.
  app::GameRuntime calm(p, {}), shaken(p, {});
  Log::setEcho(false);
  ASSERT_TRUE(calm.start("Fixture", errors));
  ASSERT_TRUE(shaken.start("Fixture", errors));
  for (app::GameRuntime* rt : {&calm, &shaken}) {
    rt->engine().frame(0.02);
    // The hunter moves off, so the easing is under way while it shakes.
    test::objectAt(rt->engine(), "Hunter").transform().setPosition({10, 0, 6});
  }
  auto& camera = test::componentAt<FollowCamera>(shaken.engine(), "Chase");
  camera.shake(0.05f, 0.2f);
  camera.shake(0.01f, 1.0f);  // weaker than the jolt under way: ignored
  float most = 0;
  int moved = 0;
  for (int i = 0; i < 15; ++i) {
    calm.engine().frame(0.02);
    shaken.engine().frame(0.02);
    const Vec3 off = test::objectAt(shaken.engine(), "Chase").transform().position() -
                     test::objectAt(calm.engine(), "Chase").transform().position();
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

}  // namespace
}  // namespace prowl
