// Dynamic bodies: forces, gravity, and the pose written back to the object.
#include <gtest/gtest.h>

#include <ostream>

#include "physics/physics_rig.h"

namespace prowl::physics_test {
namespace {

// Pushes its body with a constant force every step.
class Pusher : public Component {
 public:
  Vec3 force;
  // Needs a RigidBody on the same object, as the result of find is used unchecked.
  void onStep() override { object().find<RigidBody>()->addForce(force); }
};

struct Push {
  const char* name;
  float mass;
  Vec3 force;
  bool gravity;
};

// Names the row in failure messages.
void PrintTo(const Push& row, std::ostream* os) { *os << row.name; }

class Forces : public ::testing::TestWithParam<Push> {};

TEST_P(Forces, VelocityGrowsByForceOverMassPlusGravity) {
  const Push& p = GetParam();
  PhysicsRig rig;
  // The class is registered before the first add<Pusher> below.
  ClassRegistry::add<Pusher>("PhysicsPusher");
  SceneObject& o = rig.at("Sled", {0, 100, 0});
  auto& body = o.add<RigidBody>();
  body.mass = p.mass;
  body.useGravity = p.gravity;
  o.add<SphereCollider>();
  o.add<Pusher>().force = p.force;
  rig.go();

  constexpr int kSteps = 25;
  // The step length comes from the engine's clock, so the expected values follow it if the fixed
  // step changes.
  const float dt = static_cast<float>(rig.engine.clock().stepDelta());
  rig.steps(kSteps);
  const Vec3 g = p.gravity ? rig.world.gravity() : Vec3{};
  // HeavyNoGravity gives {10, 0, -4} / 8 = {1.25, 0, -0.5}. Gravity is added after the division
  // because it doesn't depend on mass: GravityOn gets 2 along x plus the world's full gravity.
  const Vec3 a = p.force / p.mass + g;
  const float t = kSteps * dt;
  const Vec3 v = body.velocity();
  EXPECT_NEAR(v.x, a.x * t, 1e-3);
  EXPECT_NEAR(v.y, a.y * t, 1e-3);
  EXPECT_NEAR(v.z, a.z * t, 1e-3);
  // Semi-implicit steps: x_n = a dt^2 n (n + 1) / 2, written back to the object.
  const float travelled = dt * dt * kSteps * (kSteps + 1) / 2;
  // With 25 steps the factor is 25 * 26 / 2 = 325 dt^2, not the 312.5 dt^2 of the exact a t^2 / 2.
  // Each step moves the body with the velocity it has just gained.
  const Vec3 pos = o.transform().position();
  EXPECT_NEAR(pos.x, a.x * travelled, 1e-3);
  EXPECT_NEAR(pos.y, 100 + a.y * travelled, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Physics, Forces,
                         ::testing::Values(Push{"LightNoGravity", 2, {10, 0, 0}, false},
                                           Push{"HeavyNoGravity", 8, {10, 0, -4}, false},
                                           Push{"GravityOn", 3, {6, 0, 0}, true},
                                           Push{"GravityOnNoForce", 1, {0, 0, 0}, true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Bodies, GravitySwitchedOffMidFlightStopsTheFall) {
  PhysicsRig rig;
  SceneObject& o = rig.at("Stone", {0, 50, 0});
  auto& body = o.add<RigidBody>();
  o.add<SphereCollider>();
  rig.go();
  rig.steps(10);
  const Vec3 falling = body.velocity();
  // Without a real fall first, the comparison below would also hold for a body that never moved.
  ASSERT_LT(falling.y, 0);
  body.setUseGravity(false);
  rig.steps(10);
  // Switching gravity off ends the acceleration but keeps the speed already gained.
  EXPECT_NEAR(body.velocity().y, falling.y, 1e-4);
}

TEST(Bodies, ChildColliderFollowsItsFallingParent) {
  PhysicsRig rig;
  SceneObject& o = rig.at("Crate", {0, 50, 0});
  o.add<RigidBody>();
  o.add<BoxCollider>();
  // The handle has no RigidBody of its own and moves only through its parent. It sits 3 m to the
  // side, where the ray at x = 3 comes down.
  SceneObject& handle = rig.at("Handle", {3, 50, 0}, &o);
  handle.add<SphereCollider>();
  rig.go();
  rig.steps(40);
  // Read before the extra step, because the handle's collider will then stand at this height, not
  // at the parent's newer one.
  const float y = o.transform().position().y;
  // A fall of over 2 m keeps a collider left at the start, with its top at 50.5, from passing the
  // last check.
  ASSERT_LT(y, 48);
  rig.steps(1);  // the child's move reaches the world one step after the parent's
  auto hit = rig.world.raycast({3, 60, 0}, -Vec3::up(), 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->object(), &handle);
  EXPECT_NEAR(hit->point.y, y + 0.5f, 1e-3);
}

}  // namespace
}  // namespace prowl::physics_test
