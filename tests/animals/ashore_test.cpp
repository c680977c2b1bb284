// A crocodile swims with its legs folded back in the water and stands on
// them ashore, and changes over as it crosses the water's edge.
#include <gtest/gtest.h>

#include "animals/hunt_rig.h"
#include "game/animals/ashore.h"
#include "platform/anim/rig.h"

namespace prowl::animals_test {
namespace {

// How far behind its shoulder a fore foot trails, in the body's frame: the
// stroke lays the legs back along the body, a stance keeps them under it.
float trail(Hunt& h, const char* croc) {
  const Rig& rig = h.get<Rig>(croc);
  return rig.jointPosition(Bone::LegFL).z - rig.footPosition(0).z;
}

TEST(Ashore, ACrocodileSwimsInTheWaterAndStandsOnItsLegsOnTheBank) {
  Hunt h("Shore");
  h.seconds(0.5);
  EXPECT_FALSE(h.get<Ashore>("Swimmer").onLand());
  EXPECT_TRUE(h.get<Ashore>("Basker").onLand());
  EXPECT_TRUE(h.get<AnimationStateMachine>("Basker").getBool("onLand"));
  const float swimming = trail(h, "Swimmer"), standing = trail(h, "Basker");
  EXPECT_GT(swimming - standing, 0.08f) << "swimming " << swimming << ", standing " << standing;

  // Hauled out onto the bank, the swimmer gets up on its legs.
  h.at("Swimmer").transform().setPosition({-20, 0, 0});
  h.seconds(0.5);
  EXPECT_TRUE(h.get<Ashore>("Swimmer").onLand());
  EXPECT_NEAR(trail(h, "Swimmer"), standing, 0.02f);
  // And into the water again, it folds them back.
  h.at("Swimmer").transform().setPosition({0, 0, 0});
  h.seconds(0.5);
  EXPECT_FALSE(h.get<Ashore>("Swimmer").onLand());
  EXPECT_NEAR(trail(h, "Swimmer"), swimming, 0.02f);
}

}  // namespace
}  // namespace prowl::animals_test
