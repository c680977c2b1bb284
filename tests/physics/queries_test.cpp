// Ray and sphere casts: the tank's downward cast that tilts it to the ground.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "physics/physics_rig.h"

namespace prowl::physics_test {
namespace {

struct Slope {
  const char* name;
  // Builds the sloped ground under (0, y, 0) and returns its up-facing normal.
  std::function<Vec3(PhysicsRig&)> build;
};

Vec3 tiltedBox(PhysicsRig& rig) {
  SceneObject& o = rig.at("Ramp", {0, 0, 0});
  o.setTag("Terrain");
  o.transform().setRotation(Quat::euler(0, 0, 25));
  o.add<BoxCollider>().size = {20, 1, 20};
  return o.transform().up();
}

Vec3 slopedTerrain(PhysicsRig& rig) {
  SceneObject& o = rig.at("Ground", {-16, -2, -16});
  o.setTag("Terrain");
  auto& t = o.add<TerrainCollider>();
  t.size = 32;
  t.samples = 17;
  t.generator = "slope";
  t.slopeX = std::tan(20 * kDegToRad);
  return Vec3{-t.slopeX, 1, 0}.normalized();
}

// Names the row in failure messages.
void PrintTo(const Slope& row, std::ostream* os) { *os << row.name; }

class SlopeCasts : public ::testing::TestWithParam<Slope> {};

TEST_P(SlopeCasts, NormalFollowsTheSlopeAndMaxDistanceIsKept) {
  PhysicsRig rig;
  const Vec3 up = GetParam().build(rig);
  // A water volume above the ground: casts pass through triggers by default.
  SceneObject& water = rig.at("Water", {0, 4, 0});
  water.setTag("Water");
  auto& w = water.add<BoxCollider>();
  w.size = {4, 1, 4};
  w.trigger = true;
  rig.go();
  rig.steps(1);

  const Vec3 origin{0.5f, 10, 0.3f};
  const float radius = 0.5f;
  auto hit = rig.world.sphereCast(origin, -Vec3::up(), radius, 50);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object().tag(), "Terrain");
  EXPECT_NEAR(dot(hit->normal, up), 1, 1e-3);
  // The sphere's centre at the hit is one radius off the surface along the normal.
  const Vec3 centre = origin - Vec3::up() * hit->distance;
  EXPECT_NEAR(dot(centre - hit->point, up), radius, 2e-2);
  EXPECT_NEAR(distance(centre, hit->point), radius, 2e-2);

  EXPECT_FALSE(rig.world.sphereCast(origin, -Vec3::up(), radius, hit->distance - 0.05f));

  auto ray = rig.world.raycast(origin, -Vec3::up(), 50);
  ASSERT_TRUE(ray);
  EXPECT_NEAR(dot(ray->normal, up), 1, 1e-3);
  EXPECT_NEAR(ray->point.x, origin.x, 1e-4);
  EXPECT_NEAR(ray->distance, origin.y - ray->point.y, 1e-3);
  EXPECT_FALSE(rig.world.raycast(origin, -Vec3::up(), ray->distance - 0.05f));
  // The ray point is on the same plane as the sphere's contact point.
  EXPECT_NEAR(dot(ray->point - hit->point, up), 0, 2e-2);

  auto wet = rig.world.raycast(origin, -Vec3::up(), 50, QueryFilter{~0u, true});
  ASSERT_TRUE(wet);
  EXPECT_EQ(wet->object().tag(), "Water");
  EXPECT_FALSE(rig.world.raycast(origin, -Vec3::up(), 50, QueryFilter{~0u & ~1u, true}))
      << "layer 0 is masked out";
}

INSTANTIATE_TEST_SUITE_P(Physics, SlopeCasts,
                         ::testing::Values(Slope{"TiltedBox", tiltedBox},
                                           Slope{"SlopedTerrain", slopedTerrain}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Casts, StaticColliderMovedByCodeIsSeenAtTheNextStep) {
  PhysicsRig rig;
  SceneObject& block = rig.at("Block", {0, 0, 0});
  block.add<BoxCollider>().size = {2, 2, 2};
  rig.go();
  rig.steps(1);
  const Vec3 origin{5, 10, 0};
  EXPECT_FALSE(rig.world.raycast(origin, -Vec3::up(), 20));
  block.transform().setPosition({5, 0, 0});
  EXPECT_FALSE(rig.world.raycast(origin, -Vec3::up(), 20)) << "moves reach the world at its step";
  rig.steps(1);
  auto hit = rig.world.raycast(origin, -Vec3::up(), 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->object(), &block);
  EXPECT_NEAR(hit->point.y, 1, 1e-4);
}

// A body probing the ground from its own pivot starts inside its own
// capsule; the cast must pass through it to the ground below.
TEST(Casts, ASphereStartingInsideAColliderPassesThroughIt) {
  PhysicsRig rig;
  SceneObject& ground = rig.at("Ground", {0, -0.5f, 0});
  ground.setTag("Terrain");
  ground.add<BoxCollider>().size = {10, 1, 10};
  SceneObject& body = rig.at("Body", {0, 1, 0});
  body.add<CapsuleCollider>().height = 2;
  rig.go();
  rig.steps(1);
  for (Vec3 origin : {Vec3{0, 1, 0}, Vec3{0, 0.2f, 0}}) {
    auto hit = rig.world.sphereCast(origin, -Vec3::up(), 0.1f, 5);
    ASSERT_TRUE(hit) << origin.y;
    EXPECT_EQ(&hit->object(), &ground) << origin.y;
    EXPECT_NEAR(hit->distance, origin.y - 0.1f, 1e-3) << origin.y;
  }
}

// An upright capsule, 2 m end to end and 0.5 m round, swept 10 m along +x
// from (0, 1, 0): what stands 5 m ahead is met only when the filter lets it.
struct CapsuleRow {
  const char* name;
  std::function<void(PhysicsRig&, QueryFilter&)> build;
  bool hit;
  // Along the sweep to the hit: the block's face less the radius, or where
  // the round top meets an edge above it; not checked on the slope.
  float distance = 4;
  bool onSlope = false;  // starts 0.2 m over the sloped terrain instead
};

void PrintTo(const CapsuleRow& row, std::ostream* os) { *os << row.name; }

SceneObject& blockAhead(PhysicsRig& rig, float y = 0.5f, SceneObject* parent = nullptr) {
  SceneObject& o = rig.at("Block", {5, y, 0}, parent);
  o.add<BoxCollider>().size = {1, 1, 1};
  return o;
}

void kinematic(SceneObject& o) {
  auto& body = o.add<RigidBody>();
  body.kinematic = true;
}

const CapsuleRow kCapsuleRows[] = {
    {"StillBlock", [](PhysicsRig& r, QueryFilter&) { blockAhead(r); }, true},
    {"StillBlockStillOnly",
     [](PhysicsRig& r, QueryFilter& f) {
       blockAhead(r);
       f.stillOnly = true;
     },
     true},
    {"MovingBlock", [](PhysicsRig& r, QueryFilter&) { kinematic(blockAhead(r)); }, true},
    {"MovingBlockStillOnly",
     [](PhysicsRig& r, QueryFilter& f) {
       kinematic(blockAhead(r));
       f.stillOnly = true;
     },
     false},
    {"IgnoredObjectsChild",
     [](PhysicsRig& r, QueryFilter& f) {
       SceneObject& walker = r.at("Walker", {0, 0, 0});
       blockAhead(r, 0.5f, &walker);
       f.ignore = &walker;
     },
     false},
    {"OverTheTop", [](PhysicsRig& r, QueryFilter&) { blockAhead(r, 2.6f); }, false},
    {"UnderTheTop", [](PhysicsRig& r, QueryFilter&) { blockAhead(r, 2.4f); }, true, 4.2f},
    {"RisingTerrain", [](PhysicsRig& r, QueryFilter&) { slopedTerrain(r); }, true, 0, true},
    {"RisingTerrainSkipped",
     [](PhysicsRig& r, QueryFilter& f) {
       slopedTerrain(r);
       f.hitHeightfields = false;
     },
     false, 0, true},
};

class CapsuleCasts : public ::testing::TestWithParam<CapsuleRow> {};

TEST_P(CapsuleCasts, MeetWhatTheFilterLetsThroughWhereTheShapeReaches) {
  PhysicsRig rig;
  QueryFilter filter;
  GetParam().build(rig, filter);
  rig.go();
  rig.steps(1);
  // The sloped terrain's corner is at (-16, -2) and it rises 0.36 a metre along x.
  const float ground = -2 + 6 * std::tan(20 * kDegToRad);
  const Vec3 from = GetParam().onSlope ? Vec3{-10, ground + 1.2f, 0} : Vec3{0, 1, 0};
  const auto hit = rig.world.capsuleCast(from, 0.5f, 2, {1, 0, 0}, 10, filter);
  ASSERT_EQ(hit.has_value(), GetParam().hit);
  if (!hit) return;
  if (!GetParam().onSlope) {
    EXPECT_NEAR(hit->distance, GetParam().distance, 0.05f);
  }
  EXPECT_LT(hit->normal.x, -0.3f) << "the normal faces back at the capsule";
}

INSTANTIATE_TEST_SUITE_P(Physics, CapsuleCasts, ::testing::ValuesIn(kCapsuleRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Terrain, HeightAtMatchesTheSimulatedSurface) {
  PhysicsRig rig;
  SceneObject& o = rig.at("Ground", {-20, 3, -20});
  auto& t = o.add<TerrainCollider>();
  t.size = 40;
  t.samples = 21;
  t.generator = "hills";
  t.amplitude = 4;
  t.wavelength = 15;
  t.seed = 3;
  rig.go();
  rig.steps(1);
  for (Vec3 p : {Vec3{0.3f, 0, 0.7f}, Vec3{-13.1f, 0, 5.9f}, Vec3{17.5f, 0, -18.2f}}) {
    auto h = t.heightAt(p);
    ASSERT_TRUE(h);
    auto ray = rig.world.raycast({p.x, 50, p.z}, -Vec3::up(), 100);
    ASSERT_TRUE(ray);
    EXPECT_NEAR(*h, ray->point.y, 1e-3) << p.x << ", " << p.z;
  }
  EXPECT_FALSE(t.heightAt({25, 0, 0}));
}

// A sphere cast onto open ground gives what the same sphere swept through
// the whole world gives (a capsule as tall as it is wide is that sphere):
// the same first point, normal and distance (to the sweep's tolerance), over hills, on a rotated and
// scaled field, straight down and leaning; with a rock in the way the rock.
TEST(Terrain, SphereCastOntoOpenGroundMatchesTheWorldsSweep) {
  struct Row {
    const char* name;
    float radius;
    Vec3 down;
    float turn;  // of the terrain about y, degrees
    Vec3 scale;  // of the terrain's object
  };
  const Row rows[] = {
      {"probe straight down", 0.1f, {0, -1, 0}, 0, {1, 1, 1}},
      {"probe leaning 8 degrees", 0.1f, {0.139f, -0.99f, 0}, 0, {1, 1, 1}},
      {"wide sphere leaning 30 degrees", 0.8f, {0.35f, -0.87f, 0.35f}, 0, {1, 1, 1}},
      {"turned and stretched field", 0.3f, {0.1f, -1, -0.2f}, 35, {1.5f, 2, 0.75f}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PhysicsRig rig;
    SceneObject& o = rig.at("Ground", {-20, 3, -20});
    o.setTag("Terrain");
    o.transform().setRotation(Quat::euler(0, row.turn, 0));
    o.transform().setLocalScale(row.scale);
    auto& t = o.add<TerrainCollider>();
    t.size = 40;
    t.samples = 41;
    t.generator = "hills";
    t.amplitude = 4;
    t.wavelength = 9;
    t.seed = 5;
    SceneObject& rock = rig.at("Rock", {2, 6, 2});
    rock.add<BoxCollider>().size = {1.5f, 6, 1.5f};
    rig.go();
    rig.steps(1);
    int hits = 0, rocks = 0;
    for (float x = -9.7f; x < 10; x += 1.37f)
      for (float z = -9.3f; z < 10; z += 1.61f) {
        const Vec3 from{x, 14, z};
        const auto cast = rig.world.sphereCast(from, row.down, row.radius, 30);
        const auto swept = rig.world.capsuleCast(from, row.radius, 2 * row.radius, row.down, 30);
        ASSERT_EQ(cast.has_value(), swept.has_value()) << x << ", " << z;
        if (!cast) continue;
        ++hits;
        EXPECT_EQ(&cast->object(), &swept->object()) << x << ", " << z;
        rocks += &cast->object() == &rock;
        // Within the sweep's own tolerance: it stops some millimetres short,
        // and on a near-flat touch its point wanders further along the face.
        EXPECT_NEAR(distance(cast->point, swept->point), 0, 0.02f) << x << ", " << z;
        EXPECT_GT(dot(cast->normal, swept->normal), 0.998f) << x << ", " << z;
        EXPECT_NEAR(cast->distance, swept->distance, 0.01f) << x << ", " << z;
      }
    EXPECT_GT(hits, 100);
    EXPECT_GT(rocks, 0) << "a cast over the rock meets the rock, not the ground";
  }
}

}  // namespace
}  // namespace prowl::physics_test
