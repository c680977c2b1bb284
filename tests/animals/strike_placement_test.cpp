// Where a person's strike lands: the predator behind a stag, 1 to 3 units
// from its muzzle to the stag's middle and up to 30 degrees off its heading,
// the stag standing or fleeing; Attack pressed at once, as a player presses
// when the ring under the prey turns gold. Nine in ten must fell the stag,
// and the ring must be gold for those it fells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

#include "animals/hunt_rig.h"
#include "game/flow/flow_state.h"
#include "game/player/alert_marks.h"
#include "game/player/reach_cue.h"
#include "game/player/strike_aim.h"
#include "game/player/strike_feedback.h"
#include "platform/nav/navigation.h"
#include "platform/ui/text_label.h"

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

struct Crossing {
  float ahead;   // muzzle to the stag's middle
  float off;     // degrees off the heading, clockwise
  float toward;  // the stag's run, +90 to the predator's right, -90 to its left
};

// An alerted stag running across the predator's path, as a bolting animal
// does; Attack pressed the moment the ring turns gold.
bool crossingStruck(const Crossing& c) {
  Hunt h("Strike");
  const auto& body = h.get<CapsuleCollider>("Player");
  const float muzzle = body.center.z + body.height / 2;
  auto& agent = h.get<NavigationAgent>("Stag");
  const Vec3 start = h.where("Stag");
  const Vec3 run = Quat::euler(0, c.toward, 0).rotate({0, 0, 1});
  const Vec3 line = Quat::euler(0, c.off, 0).rotate({0, 0, 1});
  // Alerted from behind its run, then up to speed.
  h.placePlayer(Vec3{start.x, start.y + 0.4f, start.z} - run * 10);
  h.frames(1);
  agent.setDestination(start + run * 55);
  for (int i = 0; i < 60; ++i) {
    h.frames(1);
    h.placePlayer(h.where("Stag") + Vec3{0, 0.4f, 0} - run * 10);
  }
  const Vec3 s = h.where("Stag");
  h.placePlayer(Vec3{s.x, s.y + 0.4f, s.z} - line * (muzzle + c.ahead));
  for (int i = 0; i < 10 && !h.get<ReachCue>("Player").lit(); ++i) h.frames(1);
  EXPECT_GT(agent.velocity().length(), 1.5f) << "the stag is on the run";
  h.click("Player/HUD/Buttons/Attack");
  for (int i = 0; i < 30; ++i) {
    h.frames(1);
    if (h.animal("Stag").deathBool) return true;
  }
  return false;
}

// A stag bolting across the predator's path, from either side, up to 3
// units ahead and 30 degrees off the heading: the lunge still lands, since
// the ring reckons with where its running carries it and the paws sweep
// its whole flank.
TEST(StrikePlacement, APreyRunningAcrossThePathIsMetWhereItRuns) {
  int cases = 0, felled = 0;
  std::string table;
  for (const float toward : {90.0f, -90.0f})
    for (const float ahead : {1.5f, 2.0f, 2.5f, 3.0f})
      for (const float off : {-30.0f, -15.0f, 0.0f, 15.0f, 30.0f}) {
        const bool hit = crossingStruck({ahead, off, toward});
        ++cases;
        felled += hit;
        char row[96];
        std::snprintf(row, sizeof row, "running %s, %.1f ahead %+.0f deg: %s\n",
                      toward > 0 ? "right" : "left", ahead, off, hit ? "felled" : "missed");
        table += row;
      }
  EXPECT_GE(felled * 10, cases * 9) << felled << " of " << cases << " felled:\n" << table;
}

struct Beside {
  const char* button;
  float side;   // the stag's middle to the predator's right (+) or left (-)
  float ahead;  // and ahead of the predator's pivot
};

// Running alongside a bolting stag, the predator keeping pace: its middle
// lies wider than the aim cone, but its chest reaches into it, and both the
// lunge and the swipe bend there and land, the ring gold before the press.
TEST(StrikePlacement, AStagRunningBesideThePredatorIsStruckWhereItsBodyReachesInFront) {
  for (const Beside& c : {Beside{"Attack", -1.5f, 1.5f}, Beside{"Attack", 1.5f, 1.5f},
                          Beside{"PawAttack", -1.5f, 1.5f}, Beside{"PawAttack", 1.5f, 1.5f}}) {
    SCOPED_TRACE(std::string(c.button) + " " + std::to_string(c.side));
    Hunt h("Strike");
    auto& agent = h.get<NavigationAgent>("Stag");
    h.at("Stag").transform().setRotation(Quat::identity());
    const Vec3 start = h.where("Stag");
    // Alerted from behind, it bolts north; the predator keeps pace beside it.
    h.placePlayer({start.x, start.y + 0.4f, start.z - 10});
    h.frames(1);
    agent.setDestination({start.x, start.y, start.z + 60});
    for (int i = 0; i < 60; ++i) {
      h.frames(1);
      const Vec3 s = h.where("Stag");
      h.placePlayer({s.x, s.y + 0.4f, s.z - 10});
    }
    const auto keepPace = [&] {
      const Vec3 s = h.where("Stag");
      h.placePlayer({s.x - c.side, s.y + 0.4f, s.z - c.ahead});
    };
    keepPace();
    h.frames(1);
    keepPace();
    EXPECT_GT(std::fabs(std::atan2(c.side, c.ahead)) * kRadToDeg, kAimCone)
        << "its middle is wider than the cone";
    EXPECT_TRUE(h.get<ReachCue>("Player").lit()) << "the ring is gold";
    h.click(std::string("Player/HUD/Buttons/") + c.button);
    bool felled = false;
    for (int i = 0; i < 40 && !felled; ++i) {
      h.frames(1);
      felled = h.animal("Stag").deathBool;
      if (!felled) keepPace();
    }
    EXPECT_TRUE(felled);
  }
}

struct Aim {
  float off;   // the stag's bearing off the heading
  float bend;  // how far the paws' frame turns toward it
};

// The lunge bends toward prey up to 40 degrees off the heading, and only the
// paws do: the body keeps the heading and the place the stick gave it, and
// the paws come home straight after the swing.
TEST(StrikeAim, BendsThePawsAndNotTheBody) {
  for (const Aim& a : {Aim{25, 25}, Aim{-35, -35}, Aim{60, 0}}) {
    SCOPED_TRACE(a.off);
    Hunt h("Strike");
    const auto& body = h.get<CapsuleCollider>("Player");
    const Vec3 s = h.where("Stag");
    const Vec3 line = Quat::euler(0, a.off, 0).rotate({0, 0, 1});
    h.placePlayer(Vec3{s.x, s.y + 0.4f, s.z} - line * (body.center.z + body.height / 2 + 2));
    h.frames(2);
    const Transform& me = h.at("Player").transform();
    const Vec3 at = me.position(), facing = me.forward();
    auto& aim = h.get<StrikeAim>("Player");
    h.click("Player/HUD/Buttons/Attack");
    h.frames(6);
    EXPECT_NEAR(aim.aim(), a.bend, 2.0f);
    EXPECT_EQ(aim.meant(), a.bend == 0 ? nullptr : &h.at("Stag"));
    EXPECT_NEAR(h.at("Player/Paws").transform().forward().x, std::sin(a.bend * kDegToRad), 0.04f);
    h.frames(10);
    EXPECT_LT(distance(me.position(), at), 0.01f) << "the body stays where it stood";
    EXPECT_GT(dot(me.forward(), facing), 0.99999f) << "and faces where it faced";
    EXPECT_EQ(h.animal("Stag").deathBool, a.bend != 0);
    h.seconds(1);
    EXPECT_EQ(aim.aim(), 0.0f) << "the paws come home straight";
  }
}

struct Word {
  const char* name;
  float ahead;       // muzzle to the stag's middle
  float off;         // degrees off the heading
  const char* word;  // what the swing says once its reach is spent; "" for a hit
};

void PrintTo(const Word& w, std::ostream* os) { *os << w.name; }

class MissWord : public ::testing::TestWithParam<Word> {};

// What a swing says beside its swish: nothing when it lands; "Too far" when
// the prey stood in front beyond the lunge; "Missed" when none stood in
// front at all, even one close beside the predator.
TEST_P(MissWord, SaysWhyASwingFoundNothing) {
  const Word& w = GetParam();
  Hunt h("Strike");
  const auto& body = h.get<CapsuleCollider>("Player");
  const float muzzle = body.center.z + body.height / 2;
  const Vec3 s = h.where("Stag");
  const Vec3 line = Quat::euler(0, w.off, 0).rotate({0, 0, 1});
  h.placePlayer(Vec3{s.x, s.y + 0.4f, s.z} - line * (muzzle + w.ahead));
  h.frames(2);
  auto& feel = h.get<StrikeFeedback>("Player");
  EXPECT_EQ(feel.shownWord(), "");
  h.click("Player/HUD/Buttons/Attack");
  h.seconds(0.45);
  EXPECT_EQ(feel.shownWord(), w.word);
  EXPECT_EQ(h.animal("Stag").deathBool, std::string_view(w.word).empty());
  const auto& label = h.get<TextLabel>("Player/HUD/StrikeWord");
  EXPECT_EQ(label.object().activeInHierarchy(), !std::string_view(w.word).empty());
  h.seconds(1.5);
  EXPECT_EQ(feel.shownWord(), "") << "the word goes again";
  EXPECT_FALSE(label.object().activeInHierarchy());
}

INSTANTIATE_TEST_SUITE_P(Swings, MissWord,
                         ::testing::Values(Word{"Hit", 2, 0, ""}, Word{"TooFar", 5, 0, "Too far"},
                                           Word{"TooFarAndOff", 6, -35, "Too far"},
                                           Word{"BesideIsNotInFront", 1.2f, 80, "Missed"},
                                           Word{"NothingNear", 14, 0, "Missed"}),
                         [](const ::testing::TestParamInfo<Word>& i) { return std::string(i.param.name); });

// A red mark floats over an animal from the moment it notices the predator
// (closer than 20 units) until it is felled, and over none that has not;
// like the HUD, it goes while the pause menu covers the level.
TEST(AlertMark, FloatsOverAnAnimalThatHasNoticedThePredator) {
  Hunt h("Level01");
  const auto& marks = h.get<AlertMarks>("Player");
  const SceneObject& stag = h.at("West/Stag");
  h.frames(5);
  EXPECT_FALSE(marks.marked(stag)) << "it has not noticed the predator yet";
  EXPECT_EQ(marks.shown(), 0);
  // From the west, so the rest of the row stays out of its 20 units.
  const Vec3 at = stag.transform().position();
  h.placePlayer({at.x - 15, at.y + 0.4f, at.z}, 90);
  h.frames(2);
  ASSERT_TRUE(h.animal("West/Stag").startAttack);
  EXPECT_TRUE(marks.marked(stag));
  int alerted = 0;
  for (SceneObject* o : h.engine().scene().findAllWithTag("Animal"))
    alerted += h.animal(o->path()).startAttack;
  EXPECT_EQ(marks.shown(), alerted);
  // Over its head, clear of its antlers.
  const SceneObject* mark = nullptr;
  for (const auto& root : h.engine().scene().roots())
    if (root->name() == "AlertMark" && root->activeSelf()) mark = root.get();
  ASSERT_NE(mark, nullptr);
  const Vec3 m = mark->transform().position(), now = stag.transform().position();
  EXPECT_LT(std::hypot(m.x - now.x, m.z - now.z), 0.01f);
  EXPECT_GT(m.y - now.y, 2) << "above the antlers";
  // Under the pause menu the world keeps no marks, nor a ring.
  flowState(h.engine()).gamePaused = true;  // the escape key's request
  h.frames(60);
  EXPECT_FALSE(marks.marked(stag));
  EXPECT_EQ(h.get<ReachCue>("Player").prey(), nullptr);
  h.click("Canvas/PausePanel/Resume");
  h.frames(30);
  EXPECT_TRUE(marks.marked(stag)) << "back with the HUD";
  h.strike("West/Stag", "Attack");
  h.frames(2);
  EXPECT_FALSE(marks.marked(stag)) << "a felled animal is marked no more";
}

}  // namespace
}  // namespace prowl::animals_test
