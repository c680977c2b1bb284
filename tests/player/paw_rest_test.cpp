// The paw colliders are the strike's hit test, so where they rest is where
// the player sees the fore feet: on them before a strike and back on them
// after each one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/anim/rig.h"
#include "platform/physics/collider.h"
#include "player/player_rig.h"

namespace prowl::player_test {
namespace {

// Horizontal and vertical distance from a paw collider's centre to the
// visible fore foot it belongs to, in the body's frame.
struct Gap {
  float across, up;
};

Gap gap(Game& g, const char* paw, int leg) {
  const Vec3 p = g.at(std::string("Player/Paws/") + paw).transform().localPosition();
  const Vec3 f = g.get<Rig>("Player").footPosition(leg);
  return {std::hypot(p.x - f.x, p.z - f.z), p.y - f.y};
}

TEST(PawRest, ThePawCollidersSitOnTheVisibleForeFeetBeforeAndAfterEachStrike) {
  Game g("meadow");
  g.steps(10);
  const float radius = g.get<SphereCollider>("Player/Paws/LeftPaw").radius;
  const auto check = [&](const char* when) {
    for (const auto& [paw, leg] : {std::pair{"LeftPaw", 0}, std::pair{"RightPaw", 1}}) {
      const Gap d = gap(g, paw, leg);
      EXPECT_LT(d.across, 0.06f) << when << ": " << paw << " is off its foot";
      EXPECT_NEAR(d.up, radius, 0.06f) << when << ": " << paw << " should rest on the ground over its foot";
    }
  };
  check("at rest");
  const float restZ = g.at("Player/Paws/RightPaw").transform().localPosition().z;
  for (const char* strike : {"Player/HUD/Buttons/Attack", "Player/HUD/Buttons/PawAttack"}) {
    g.press(strike);
    float reached = restZ;
    for (int i = 0; i < kStepsPerSecond; ++i) {
      g.steps(1);
      reached = std::max(reached, g.at("Player/Paws/RightPaw").transform().localPosition().z);
    }
    EXPECT_GT(reached - restZ, 1) << strike << ": the paw never went out";
    g.seconds(1.5);
    check(strike);
  }
}

}  // namespace
}  // namespace prowl::player_test
