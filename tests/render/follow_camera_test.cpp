// The follow camera: behind and above its target along the target's heading,
// looking at it, easing after it when it moves.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace prowl
