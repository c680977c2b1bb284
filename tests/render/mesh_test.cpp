// The shapes the window draws for levels that carry only colliders and
// names: terrain from the heightfield, the props, and one animal per species.
#include <gtest/gtest.h>

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "core/engine_rig.h"
#include "platform/anim/body_look.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh/body_mesh.h"
#include "platform/render/mesh/mesh.h"
#include "platform/render/mesh/terrain_mesh.h"

namespace prowl {
namespace {

// Indices in range, three per triangle, and every edge shared by an even
// number of faces once equal points are welded: no holes to see through.
void expectClosed(const MeshData& m, std::string_view what) {
  // A failed ASSERT returns from this helper only, so the calling test carries on with its own
  // checks. The size checks come first because the loops below index by them.
  ASSERT_EQ(m.indices.size() % 3, 0u) << what;
  ASSERT_EQ(m.normals.size(), m.positions.size()) << what;
  ASSERT_EQ(m.colors.size(), m.positions.size()) << what;
  ASSERT_GT(m.triangleCount(), 0u) << what;
  for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertexCount()) << what;
  using Key = std::tuple<float, float, float>;
  // Edges are keyed by position rather than by index, so corners stored twice, say for separate
  // normals or colours, still meet. The match is exact: two points that differ by a rounding error
  // count as different.
  std::map<std::pair<Key, Key>, int> edges;
  const auto key = [&](std::uint32_t i) {
    const Vec3 p = m.positions[i];
    return Key{p.x, p.y, p.z};
  };
  for (std::size_t t = 0; t < m.indices.size(); t += 3)
    for (int e = 0; e < 3; ++e) {
      Key a = key(m.indices[t + static_cast<std::size_t>(e)]);
      Key b = key(m.indices[t + static_cast<std::size_t>((e + 1) % 3)]);
      // Neighbouring faces may run along a shared edge in opposite directions; ordering its ends
      // gives both the same key.
      if (b < a) std::swap(a, b);
      ++edges[{a, b}];
    }
  int open = 0;
  // An edge used once or three times adds 1, one used twice or four times adds 0, so a closed
  // shape sums to 0.
  for (const auto& [edge, count] : edges) open += count % 2;
  EXPECT_EQ(open, 0) << what << " has edges with no neighbouring face";
}

// One vertex is enough: dark asks for a channel mean below 0.15, otherwise for one above 0.85.
bool hasColor(const MeshData& m, bool dark) {
  return std::any_of(m.colors.begin(), m.colors.end(), [&](Color c) {
    const float l = (c.r + c.g + c.b) / 3;
    return dark ? l < 0.15f : l > 0.85f;
  });
}

// The look each species prefab names, read as the game reads it.
MeshData prefabBody(const std::string& species, BodyDetail detail = BodyDetail::Near) {
  const std::string prefab = std::string(PROWL_CONTENT_DIR) + "/prefabs/animals/" + species + ".yaml";
  const YAML::Node root = YAML::LoadFile(prefab);
  for (const YAML::Node& c : root["prefab"]["components"])
    if (c["type"].as<std::string>() == "Rig") {
      const auto look = sharedBodyLook(std::string(PROWL_CONTENT_DIR) + "/" + c["look"].as<std::string>());
      if (!look) break;
      return bodyMesh(*look, detail);
    }
  ADD_FAILURE() << prefab << " names no look that loads";
  return {};
}

TEST(BodyMeshes, EverySpeciesPrefabHasAClosedRecognisableShape) {
  std::map<std::string, MeshData> bodies;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(PROWL_CONTENT_DIR) + "/prefabs/animals")) {
    // The file stem is both the prefab to load and the key looked up below, so every entry in this
    // directory has to be a species prefab.
    const std::string name = entry.path().stem().string();
    MeshData m = prefabBody(name);
    expectClosed(m, name);
    EXPECT_NEAR(m.minCorner().y, 0, 1e-4) << name << " stands on its feet";
    ASSERT_EQ(m.bones.size(), m.vertexCount()) << name << ": every vertex has its bone";
    std::set<int> bones(m.bones.begin(), m.bones.end());
    // Two torso halves, neck, head, jaw and tail make 6, and four legs of two segments add 8,
    // hence 14.
    EXPECT_GE(bones.size(), 14u) << name << ": torso halves, neck, head, jaw, tail and two segments per leg";
    bodies.emplace(name, std::move(m));
  }
  // The count is exact, so adding or removing a species prefab means changing it here too.
  ASSERT_EQ(bodies.size(), 17u);
  const MeshData &zebra = bodies["Zebra"], &giraffe = bodies["Giraffe"], &croc = bodies["Crocodile"],
                 &elephant = bodies["Elephant"], &pig = bodies["Pig"], &sheep = bodies["Sheep"],
                 &rhino = bodies["Rhino"], &rabbit = bodies["Rabbit"];
  // With the feet held to y = 0 above, the highest corner is the animal's height.
  EXPECT_GT(giraffe.maxCorner().y, zebra.maxCorner().y * 1.8f) << "the giraffe's neck";
  EXPECT_TRUE(hasColor(zebra, true) && hasColor(zebra, false)) << "black and white stripes";
  EXPECT_FALSE(hasColor(pig, true)) << "a pink pig has no black";
  const Vec3 crocSize = croc.maxCorner() - croc.minCorner();
  EXPECT_GT(crocSize.z, 5 * crocSize.y) << "a crocodile is long and flat";
  EXPECT_GT(elephant.maxCorner().y, 2.5f);
  EXPECT_GT(elephant.maxCorner().y, rhino.maxCorner().y);
  EXPECT_LT(rabbit.maxCorner().y, 0.6f);
  // The pig's colours are pink (red over blue), the sheep's mostly white.
  EXPECT_GT(pig.colors.front().r, pig.colors.front().b + 0.2f);
  const auto white =
      std::count_if(sheep.colors.begin(), sheep.colors.end(), [](Color c) { return c.b > 0.85f; });
  // Doubling the count asks for more than half of the vertices to be white without dividing.
  EXPECT_GT(white * 2, static_cast<long>(sheep.colors.size()));
  const auto predator = sharedBodyLook(std::string(PROWL_CONTENT_DIR) + "/looks/Predator.yaml");
  ASSERT_NE(predator, nullptr);
  expectClosed(bodyMesh(*predator), "predator");
}

// The far versions stand for the same body: closed, on its feet, about as
// long and as tall, every vertex on a bone the near version has, in far
// fewer faces. The outline may lose what sticks out (a trunk, ears).
TEST(BodyMeshes, FarVersionsKeepTheBodysSizeInFewerFaces) {
  struct Case {
    BodyDetail detail;
    const char* what;
    float faces, size;  // at most this share of the near faces, at least this share of its height and length
  };
  for (const char* name : {"Zebra", "Giraffe", "Crocodile", "Elephant", "Sheep", "Rabbit"}) {
    const MeshData near = prefabBody(name);
    const std::set<int> nearBones(near.bones.begin(), near.bones.end());
    const Vec3 size = near.maxCorner() - near.minCorner();
    for (const Case& c :
         {Case{BodyDetail::Far, " far", 0.5f, 0.8f}, Case{BodyDetail::Outline, " outline", 0.25f, 0.6f}}) {
      const std::string what = name + std::string(c.what);
      const MeshData m = prefabBody(name, c.detail);
      expectClosed(m, what);
      EXPECT_LT(static_cast<float>(m.indices.size()), c.faces * static_cast<float>(near.indices.size()))
          << what;
      EXPECT_NEAR(m.minCorner().y, 0, size.y * 0.05f) << what << " stands on its feet";
      const Vec3 farSize = m.maxCorner() - m.minCorner();
      EXPECT_GT(farSize.y, size.y * c.size) << what;
      EXPECT_GT(farSize.z, size.z * c.size) << what;
      ASSERT_EQ(m.bones.size(), m.vertexCount()) << what;
      for (const auto bone : m.bones) EXPECT_TRUE(nearBones.count(bone)) << what;
    }
  }
}

// A `samples` past the bound is held to it by the collider (with an error);
// the drawn ground has to be that same terrain, not nothing.
TEST(SceneryMeshes, TerrainWithTooManySamplesIsDrawnAsTheColliderBuildsIt) {
  rig::Rig r;
  TerrainCollider& terrain = r.object("Ground").add<TerrainCollider>();
  terrain.samples = TerrainCollider::kMostSamples + 1;
  // A grid of n samples a side has n - 1 cells a side, each drawn as two triangles; at 1025
  // samples that is 1024 * 1024 * 2.
  const std::size_t edge = TerrainCollider::kMostSamples - 1;
  EXPECT_EQ(terrainMesh(terrain).triangleCount(), edge * edge * 2);
  EXPECT_EQ(rig::countLines(LogLevel::Error, "samples must be at most 1025"), 1u);
}

TEST(SceneryMeshes, TerrainFollowsTheColliderAndPropsFillTheirShapes) {
  TerrainCollider terrain;
  terrain.size = 40;
  terrain.samples = 9;
  terrain.generator = "hills";
  terrain.amplitude = 3;
  terrain.wavelength = 20;
  terrain.seed = 5;
  const std::vector<float>& h = terrain.sampleHeights();
  const MeshData t = terrainMesh(terrain);
  ASSERT_EQ(t.triangleCount(), 8u * 8u * 2u);
  const float cell = 40.0f / 8;
  for (const Vec3 p : t.positions) {
    // Rounding recovers the grid column and row from a vertex: with cells 5 wide, x = 15 gives
    // column 3.
    const int ix = static_cast<int>(std::lround(p.x / cell)), iz = static_cast<int>(std::lround(p.z / cell));
    ASSERT_NEAR(p.x, ix * cell, 1e-4);
    // Heights are stored row by row along x, nine to a row, so column 3 of row 2 is h[21].
    EXPECT_FLOAT_EQ(p.y, h[static_cast<std::size_t>(iz * 9 + ix)]) << ix << "," << iz;
  }
  for (const Vec3 n : t.normals) EXPECT_GT(n.y, 0) << "terrain faces up";

  const MeshData water = waterMesh(10, -4, 36, 28, 1.5f);
  // The first two arguments are the centre and the next two the full extents: x starts at 10 - 36
  // / 2 = -8 and z ends at -4 + 28 / 2 = 10. The sheet is flat, so its lowest and highest y are
  // both the level.
  EXPECT_FLOAT_EQ(water.minCorner().y, 1.5f);
  EXPECT_FLOAT_EQ(water.maxCorner().y, 1.5f);
  EXPECT_FLOAT_EQ(water.minCorner().x, -8);
  EXPECT_FLOAT_EQ(water.maxCorner().z, 10);

  // Several seeds are tried because the shapes vary with them, and each has to stay closed and
  // near its asked size.
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    const MeshData tree = treeMesh(0.5f, 8, seed);
    expectClosed(tree, "tree");
    EXPECT_NEAR(tree.maxCorner().y, 8, 1.5f) << "the crown reaches the capsule's top";
    const MeshData rock = rockMesh({2, 1, 3}, seed);
    expectClosed(rock, "rock");
    const Vec3 size = rock.maxCorner() - rock.minCorner();
    // Each side may stray by a fifth of its asked length: 0.4 of 2, 0.2 of 1 and 0.6 of 3.
    EXPECT_NEAR(size.x, 2, 0.4f);
    EXPECT_NEAR(size.y, 1, 0.2f);
    EXPECT_NEAR(size.z, 3, 0.6f);
  }
}

}  // namespace
}  // namespace prowl
