// Colliders written in a scene file: terrain heights from a referenced file
// and from an inline list, and a trigger volume.
#include <gtest/gtest.h>

#include "physics/physics_rig.h"
#include "platform/scene/scene_file.h"

namespace prowl::physics_test {
namespace {

ProjectSettings fixtureProject() {
  ProjectSettings p;
  p.contentRoot = std::string(PROWL_TEST_FIXTURES) + "/physics";
  return p;
}

TEST(PhysicsSceneFile, TerrainHeightsAndTriggersComeFromTheFile) {
  PhysicsRig rig(fixtureProject());
  rig.world.setMaterial("Player", {0.2f, 0});
  std::vector<SceneError> errors;
  rig.draft = loadSceneFile(fixtureProject().resolve("pond.yaml"), "Pond", -1, fixtureProject(), errors);
  ASSERT_TRUE(rig.draft) << (errors.empty() ? std::string() : errors.front().text());
  SceneObject& walker = rig.at("Walker", {1, 1.6f, 1});  // clear of the bowl, inside the pond
  walker.add<RigidBody>().kinematic = true;
  walker.add<SphereCollider>().radius = 0.3f;
  Recorder& rec = walker.add<Recorder>();
  rig.go();
  rig.steps(1);

  EXPECT_EQ(rec.others, std::vector<std::string>({"enter Pond", "stay Pond"}));
  // pond.heights: the middle sample is 0, its ring 2, the rim 4; cells are 4 m.
  struct Probe {
    Vec3 at;
    float height;
  };
  for (const Probe& p :
       {Probe{{0, 0, 0}, 0}, Probe{{-4, 0, -4}, 2}, Probe{{-2, 0, 0}, 1}, Probe{{6, 0, 4}, 3}}) {
    auto hit = rig.world.raycast({p.at.x, 20, p.at.z}, -Vec3::up(), 40);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object().name(), "Bowl");
    EXPECT_NEAR(hit->point.y, p.height, 1e-3) << p.at.x << ", " << p.at.z;
  }
  // The ramp's inline heights rise 1 m per metre along x, lifted by its centre.
  auto ramp = rig.world.raycast({21, 20, 1}, -Vec3::up(), 40);
  ASSERT_TRUE(ramp);
  EXPECT_EQ(ramp->object().name(), "Ramp");
  EXPECT_NEAR(ramp->point.y, 1 + 1, 1e-3);
  EXPECT_FALSE(rig.world.raycast({21, 20, 1}, -Vec3::up(), 40, QueryFilter{~(1u << 2), false}));
  EXPECT_EQ(rig::countLines(LogLevel::Warning, ""), 0u);
  EXPECT_EQ(rig::countLines(LogLevel::Error, ""), 0u);
}

}  // namespace
}  // namespace prowl::physics_test
