// The body leans into "Terrain" under it, keeping its heading, and leaves
// its lean alone over anything else or over nothing in reach.

#include <gtest/gtest.h>

#include "player/player_rig.h"

namespace prowl::player_test {
namespace {

enum class Lean { SlopeNormal, Upright, Unchanged };

struct TiltCase {
  const char* animal;
  Lean expected;
  // Blending the whole rotation, not only its tilt, lets a body that meets
  // a slope crosswise swing a little as it settles; one that leans only
  // forward or back keeps its heading exactly.
  float headingTolerance;
};

TEST(GroundTilt, FollowsTerrainOnly) {
  const TiltCase cases[] = {
      {"UpSlope", Lean::SlopeNormal, 0.05f}, {"OnSlope", Lean::SlopeNormal, 1.0f},
      {"OnFlat", Lean::Upright, 0.05f},      {"OnRock", Lean::Unchanged, 0},
      {"Floating", Lean::Unchanged, 0},
  };
  // The slope rises 0.4 per unit along +z.
  const Vec3 slopeNormal = Vec3{0, 1, -0.4f}.normalized();

  Game g("grounds");
  struct Start {
    Quat rotation;
    Vec3 position;
    float heading;
  };
  std::vector<Start> starts;
  for (const TiltCase& c : cases) {
    const Transform& t = g.at(c.animal).transform();
    starts.push_back({t.rotation(), t.position(), heading(t)});
  }

  // Early on a leaning body is still on its way; by three seconds it has
  // closed all but a millionth of the angle.
  g.seconds(0.2);
  EXPECT_GT(angleDeg(g.at("OnSlope").transform().up(), Vec3::up()), 5.0f) << "leans at once";
  EXPECT_GT(angleDeg(g.at("OnSlope").transform().up(), slopeNormal), 5.0f) << "leans gradually";
  g.seconds(2.8);

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TiltCase& c = cases[i];
    SCOPED_TRACE(c.animal);
    const Transform& t = g.at(c.animal).transform();
    switch (c.expected) {
      case Lean::SlopeNormal:
        EXPECT_LT(angleDeg(t.up(), slopeNormal), 0.05f);
        EXPECT_NEAR(turnDeg(starts[i].heading, heading(t)), 0, c.headingTolerance);
        break;
      case Lean::Upright:
        EXPECT_GT(angleDeg(starts[i].rotation.rotate(Vec3::up()), Vec3::up()), 10.0f) << "started leaning";
        EXPECT_LT(angleDeg(t.up(), Vec3::up()), 0.05f);
        EXPECT_NEAR(turnDeg(starts[i].heading, heading(t)), 0, c.headingTolerance);
        break;
      case Lean::Unchanged:
        EXPECT_EQ(t.rotation(), starts[i].rotation);
        break;
    }
    // Leaning never moves the body; these stand at their ground's height,
    // so the hold leaves them too.
    EXPECT_EQ(t.position().x, starts[i].position.x);
    EXPECT_EQ(t.position().z, starts[i].position.z);
    EXPECT_NEAR(t.position().y, starts[i].position.y, 1e-5f);
  }
  const test::Json d = g.dump();
  EXPECT_EQ(d["path"].str(), "UpSlope") << "the first animal tagged \"target\"";
  EXPECT_NEAR(turnDeg(0, static_cast<float>(d["heading"].number())), 0, 0.05f);
  EXPECT_NEAR(d["up"].array()[1].number(), slopeNormal.y, 1e-3);
  EXPECT_EQ(errorLines(), 0) << errorText();
}

}  // namespace
}  // namespace prowl::player_test
