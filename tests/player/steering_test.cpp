// Tank steering: the stick's vertical axis walks the animal along its own
// forward axis, the horizontal one turns it, and drinking holds it still.

#include <gtest/gtest.h>

#include <ostream>

#include "player/player_rig.h"

namespace prowl::player_test {
namespace {

struct SteerCase {
  const char* name;
  float h, v;
  bool drinking;
  float forward;    // units moved along the starting forward axis in one second
  float turn;       // degrees turned in one second
  float walkFloat;  // "WalkFloat" as the walk cycle reads it
};

inline void PrintTo(const SteerCase& c, std::ostream* os) { *os << c.name; }

class Steering : public ::testing::TestWithParam<SteerCase> {};

TEST_P(Steering, OneSecondOfStick) {
  const SteerCase& c = GetParam();
  Game g("meadow");
  g.steps(1);  // the drinking place has reported the animal inside it
  if (c.drinking) {
    g.press("Player/HUD/Buttons/Drink");
    ASSERT_TRUE(g.player().eatBool);
  }
  const Transform& body = g.at("Player").transform();
  const Vec3 start = body.position();
  const Vec3 forward = body.forward();
  const float startHeading = heading(body);

  g.stick(c.h, c.v);
  g.seconds(1);

  const Vec3 moved = body.position() - start;
  EXPECT_NEAR(dot(moved, forward), c.forward, 1e-4f);
  EXPECT_NEAR((moved - forward * dot(moved, forward)).length(), 0, 1e-4f) << "off the forward axis";
  EXPECT_NEAR(turnDeg(startHeading, heading(body)), c.turn, 0.01f);
  EXPECT_NEAR(g.anim().getFloat("WalkFloat"), c.walkFloat, 1e-7f);
  // The dump shows the same pose.
  const test::Json d = g.dump();
  EXPECT_NEAR(d["position"].array()[0].number(), body.position().x, 1e-6);
  EXPECT_NEAR(d["position"].array()[2].number(), body.position().z, 1e-6);
  EXPECT_NEAR(turnDeg(heading(body), static_cast<float>(d["heading"].number())), 0, 1e-3f);
  EXPECT_EQ(errorLines(), 0) << errorText();
}

INSTANTIATE_TEST_SUITE_P(Stick, Steering,
                         ::testing::Values(SteerCase{"FullForward", 0, 1, false, 0.3f, 0, 0.006f},
                                           SteerCase{"HalfForward", 0, 0.5f, false, 0.15f, 0, 0.003f},
                                           SteerCase{"PulledBack", 0, -1, false, -0.3f, 0, -0.006f},
                                           SteerCase{"FullRight", 1, 0, false, 0, 60, 0},
                                           SteerCase{"QuarterLeft", -0.25f, 0, false, 0, -15, 0},
                                           SteerCase{"DrinkingForward", 0, 1, true, 0, 0, 0.006f},
                                           SteerCase{"DrinkingTurning", 1, -1, true, 0, 0, -0.006f}),
                         [](const ::testing::TestParamInfo<SteerCase>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
}  // namespace prowl::player_test
