// Where a person's strike lands: the predator behind a stag, 1 to 3 units
// from its muzzle to the stag's middle and up to 30 degrees off its heading,
// the stag standing or fleeing; Attack pressed at once, as a player presses
// when the ring under the prey turns gold. Nine in ten must fell the stag,
// and the ring must be gold for those it fells.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "animals/hunt_rig.h"
#include "game/player/reach_cue.h"
#include "platform/nav/navigation.h"

namespace prowl::animals_test {
namespace {

struct Placement {
  bool fleeing;
  float ahead;  // muzzle to the stag's middle
  float off;    // degrees off the predator's heading, clockwise
};

struct Outcome {
  bool lit = false;
  bool felled = false;
};

Outcome strikeAt(const Placement& c) {
  Hunt h("Strike");
  const auto& body = h.get<CapsuleCollider>("Player");
  const float muzzle = body.center.z + body.height / 2;
  auto& agent = h.get<NavigationAgent>("Stag");
  Transform& stag = h.at("Stag").transform();
  if (c.fleeing) {
    // Alerted from 10 units behind, it bolts north at the level's run speed.
    stag.setRotation(Quat::identity());
    const Vec3 s = h.where("Stag");
    h.placePlayer({s.x, s.y + 0.4f, s.z - 10});
    h.frames(1);
    agent.setDestination({s.x, s.y, s.z + 55});
    for (int i = 0; i < 75; ++i) {
      h.frames(1);
      const Vec3 now = h.where("Stag");
      h.placePlayer({now.x, now.y + 0.4f, now.z - 10});
    }
  }
  // The stag's middle `ahead` past the muzzle along a line `off` degrees
  // from the heading (+z).
  const Vec3 s = h.where("Stag");
  const Vec3 line = Quat::euler(0, c.off, 0).rotate({0, 0, 1});
  h.placePlayer(Vec3{s.x, s.y + 0.4f, s.z} - line * (muzzle + c.ahead));
  h.frames(1);
  if (c.fleeing) {
    EXPECT_GT(agent.velocity().length(), 1.5f) << "the stag is on the run";
  }
  Outcome o;
  o.lit = h.get<ReachCue>("Player").lit();
  h.click("Player/HUD/Buttons/Attack");
  for (int i = 0; i < 30 && !o.felled; ++i) {
    h.frames(1);
    o.felled = h.animal("Stag").deathBool;
  }
  return o;
}

TEST(StrikePlacement, NineInTenStrikesFellPreyInFrontOfTheMuzzle) {
  int cases = 0, felled = 0, litMisses = 0, litCases = 0;
  std::string table;
  for (const bool fleeing : {false, true})
    for (const float ahead : {1.0f, 1.5f, 2.0f, 2.5f, 3.0f})
      for (const float off : {-30.0f, -15.0f, 0.0f, 15.0f, 30.0f}) {
        const Outcome o = strikeAt({fleeing, ahead, off});
        ++cases;
        felled += o.felled;
        litCases += o.lit;
        litMisses += o.lit && !o.felled;
        char row[96];
        std::snprintf(row, sizeof row, "%s %.1f ahead %+.0f deg: %s%s\n", fleeing ? "fleeing " : "standing",
                      ahead, off, o.felled ? "felled" : "missed", o.lit ? ", ring gold" : "");
        table += row;
      }
  EXPECT_GE(felled * 10, cases * 9) << felled << " of " << cases << " felled:\n" << table;
  EXPECT_GE(litCases * 10, cases * 9) << "the ring was gold for " << litCases << " of " << cases << ":\n"
                                      << table;
  EXPECT_EQ(litMisses, 0) << "a gold ring promised a blow that missed:\n" << table;
}

}  // namespace
}  // namespace prowl::animals_test
