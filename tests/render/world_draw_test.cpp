// The world as a player sees it: terrain coloured by its slope and shore,
// read from the pixels of a drawn frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/game_runtime.h"

#include "platform/physics/collider.h"
#include "platform/render/mesh/ground_patch.h"
#include "platform/render/mesh/terrain_mesh.h"
#include "render/drawn_frame.h"
#include "support/scene_lookup.h"

namespace prowl {
namespace {

using test::Drawn;
using test::Rgb;

enum class Ground { Grass, Earth, Rock, Sand };

const char* name(Ground g) {
  switch (g) {
    case Ground::Grass:
      return "grass";
    case Ground::Earth:
      return "earth";
    case Ground::Rock:
      return "rock";
    case Ground::Sand:
      return "sand";
  }
  return "?";
}

// A frame a picture is made from is opaque everywhere: what blends over the
// scene (water, shadow patches) must not punch holes into its alpha.
int seeThroughPixels(const FrameImage& f) {
  int n = 0;
  for (std::size_t i = 3; i < f.rgba.size(); i += 4) n += f.rgba[i] != 255;
  return n;
}

// What a pixel's hue says, whatever the light: grass is green over red,
// earth a dark red-brown, rock grey, sand a light yellow-brown.
Ground kindOf(Rgb c) {
  if (c.g > c.r * 1.1f) return Ground::Grass;
  if (std::fabs(c.r - c.b) < 0.12f * c.r) return Ground::Rock;
  return c.g / c.r > 0.84f ? Ground::Sand : Ground::Earth;
}

TEST(WorldDraw, TerrainIsGrassOnFlatsEarthOnSlopesRockOnFacesAndSandAtTheShore) {
  SKIP_WITHOUT_DISPLAY();
  Drawn d("terrain_paint");
  d.engine().frame(0.02);
  EXPECT_EQ(seeThroughPixels(d.draw("terrain-paint")), 0) << "under the water";
  // Straight down from 80 m with a 60 degree view: a metre of ground at
  // height y is this much of the frame's width.
  const float aspect = static_cast<float>(test::kWidth) / test::kHeight;
  const auto column = [&](float x, float y) {
    const float halfWidth = (80 - y) * std::tan(30 / 57.2957795f) * aspect;
    return 0.5f + (x - 1) / (2 * halfWidth);
  };
  struct Spot {
    const char* where;
    float x, y;  // the ground's middle there
    Ground want;
  };
  const Spot spots[] = {
      {"the flat", -32, 0, Ground::Grass},
      {"the 14 degree slope", -10, 2.5f, Ground::Earth},
      {"the 45 degree face", 12, 10, Ground::Rock},
      {"a metre past the water", 31, 0, Ground::Sand},
      {"ten metres past the water", 40, 0, Ground::Grass},
  };
  for (const Spot& s : spots) {
    const float u = column(s.x, s.y);
    const Rgb c = d.mean(u - 0.01f, 0.4f, u + 0.01f, 0.6f);
    EXPECT_EQ(name(kindOf(c)), std::string(name(s.want)))
        << s.where << " at column " << u << ": " << c.r << " " << c.g << " " << c.b;
  }
}

// The drawn surface is the collider's: every cell split along the same
// diagonal, so paws held on the collider's ground stand on the drawn one.
TEST(WorldDraw, TheDrawnTerrainIsTheGroundBodiesStandOn) {
  ProjectSettings p;
  std::vector<SceneError> errors;
  ASSERT_TRUE(loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", p, errors));
  p.extraScenes.push_back({"Fixture", std::string(PROWL_TEST_FIXTURES) + "/render/bumps.yaml"});
  app::registerRuntimeClasses();
  app::GameRuntime rt(p, {});
  ASSERT_TRUE(rt.start("Fixture", errors));
  const SceneObject& o = test::objectAt(rt.engine(), "Bumps");
  const TerrainCollider& terrain = *o.find<TerrainCollider>();
  const MeshData m = terrainMesh(terrain);
  ASSERT_EQ(m.triangleCount(), 32u);
  int checked = 0;
  for (std::size_t t = 0; t < m.triangleCount(); ++t) {
    const Vec3 a = m.positions[m.indices[3 * t]], b = m.positions[m.indices[3 * t + 1]],
               c = m.positions[m.indices[3 * t + 2]];
    // The mesh is in the terrain's own frame.
    const Vec3 centre = (a + b + c) / 3;
    EXPECT_NEAR(*terrain.heightAt(o.transform().toWorld(centre)), centre.y + 1, 1e-4f) << "triangle " << t;
    EXPECT_GT(cross(b - a, c - a).y, 0) << "faces up";
    ++checked;
  }
  EXPECT_EQ(checked, 32);
}

// Pixels of the lower half that `with` shows darker than `without` by at
// least what a shadow patch takes, in the frame's left and right halves.
std::pair<int, int> darkenedHalves(const FrameImage& with, const FrameImage& without) {
  int left = 0, right = 0;
  for (int y = test::kHeight / 2; y < test::kHeight; ++y)
    for (int x = 0; x < test::kWidth; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * test::kWidth + x) * 4;
      const int before = without.rgba[i] + without.rgba[i + 1] + without.rgba[i + 2];
      const int after = with.rgba[i] + with.rgba[i + 1] + with.rgba[i + 2];
      if (after > before * 0.88f) continue;  // the patch takes a third of the light
      (x < test::kWidth / 2 ? left : right) += 1;
    }
  return {left, right};
}

// The mean column of those pixels, over the whole lower half.
float darkenedMiddle(const FrameImage& with, const FrameImage& without) {
  double sum = 0;
  int n = 0;
  for (int y = test::kHeight / 2; y < test::kHeight; ++y)
    for (int x = 0; x < test::kWidth; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * test::kWidth + x) * 4;
      const int before = without.rgba[i] + without.rgba[i + 1] + without.rgba[i + 2];
      const int after = with.rgba[i] + with.rgba[i + 1] + with.rgba[i + 2];
      if (after > before * 0.88f) continue;
      sum += x;
      ++n;
    }
  return n > 0 ? static_cast<float>(sum / n) : -1.0f;
}

// Without a shadow map (the middle preset) a caster's soft patch lies on
// the ground under it, not at the caster (inside a floating one), and both
// its halves darken the slope. The uphill half is seen more edge-on from
// the camera's height, so it covers fewer pixels.
TEST(WorldDraw, TheShadowPatchLiesOnTheSlopeWhole) {
  SKIP_WITHOUT_DISPLAY();
  Drawn d("patch_slope");
  d.engine().quality().select(1, true);
  d.engine().frame(0.02);
  const FrameImage with = d.draw("patch-slope");
  ASSERT_FALSE(d.renderer().lastFrame().samples > 1);
  EXPECT_EQ(seeThroughPixels(with), 0) << "under the patch";
  test::objectAt(d.engine(), "Slab").setActive(false);
  const FrameImage& without = d.draw("patch-slope-bare");
  // The ground the patch darkened, left (downhill) and right (uphill) of the
  // slab's middle; the slab itself is over the horizon line.
  const auto [left, right] = darkenedHalves(with, without);
  EXPECT_GT(left, 150) << right;
  EXPECT_GT(right, 80);
  EXPECT_GT(right, left / 4) << "uphill half cut off";
}

// The patches of casters that stand still are drawn together; one that
// moves takes its patch along, and one switched off leaves none, wherever
// it stood when the patches were gathered.
TEST(WorldDraw, APatchFollowsItsCasterWhenItMovesOrGoes) {
  SKIP_WITHOUT_DISPLAY();
  Drawn d("patch_slope");
  d.engine().quality().select(1, true);
  d.engine().frame(0.02);
  SceneObject& slab = test::objectAt(d.engine(), "Slab");
  const FrameImage still = d.draw("patch-still");
  slab.setActive(false);
  const FrameImage bare = d.draw("patch-bare");
  slab.setActive(true);
  EXPECT_GT(darkenedHalves(still, bare).first, 150) << "the patch under the slab at rest";
  // Moved down the slope to the left, over open ground, a step a frame: the
  // middle of the darkened ground goes left with it every frame.
  float lastX = darkenedMiddle(still, bare);
  for (int frame = 0; frame < 3; ++frame) {
    slab.transform().setPosition(slab.transform().position() + Vec3{-1.5f, 0, 0});
    const FrameImage moved = d.draw("patch-moved");
    const float x = darkenedMiddle(moved, bare);
    EXPECT_LT(x, lastX - 8) << "frame " << frame << ": the patch went with the slab";
    lastX = x;
  }
  EXPECT_LT(lastX, test::kWidth / 3.0f) << "at the last place only";
  slab.setActive(false);
  const auto [left, right] = darkenedHalves(d.draw("patch-gone"), bare);
  EXPECT_LT(left + right, 20) << "switched off, the slab leaves no patch";
}

// The patch's rim lies on the ground all round, on a plain slope and on
// uneven ground alike, where a level patch would sink in uphill and hang
// over the ground downhill.
TEST(WorldDraw, AShadowPatchsRimFollowsTheGround) {
  ProjectSettings p;
  std::vector<SceneError> errors;
  ASSERT_TRUE(loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", p, errors));
  p.extraScenes.push_back({"Fixture", std::string(PROWL_TEST_FIXTURES) + "/render/patch_slope.yaml"});
  app::registerRuntimeClasses();
  app::GameRuntime rt(p, {});
  ASSERT_TRUE(rt.start("Fixture", errors));
  const TerrainCollider& slope = *test::objectAt(rt.engine(), "Slope").find<TerrainCollider>();
  for (const Vec3 heading : {Vec3{0, 0, 1}, Vec3{1, 0, 1}.normalized(), Vec3{-1, 0, 0}}) {
    const std::optional<GroundPatch> g = groundPatch(slope, {2, 3, -1}, heading);
    ASSERT_TRUE(g.has_value());
    EXPECT_NEAR(g->point.y, *slope.heightAt({2, 0, -1}) + 0.04f, 1e-4f);
    for (int k = 0; k < 16; ++k) {
      const float a = static_cast<float>(k) * 6.2831853f / 16;
      const Vec3 rim = g->point + g->rotation.rotate(Vec3{std::cos(a), 0, std::sin(a)} * 1.7f);
      EXPECT_NEAR(rim.y - *slope.heightAt(rim), 0.04f, 0.01f) << "rim point " << k;
    }
    EXPECT_GT(dot(g->rotation.rotate(Vec3::forward()), heading), 0.95f) << "turned with the caster";
  }
  EXPECT_FALSE(groundPatch(slope, {0, -3, 0}, {0, 0, 1}).has_value()) << "underground: no patch";
  EXPECT_FALSE(groundPatch(slope, {30, 3, 0}, {0, 0, 1}).has_value()) << "off the terrain: no patch";
}

}  // namespace
}  // namespace prowl
