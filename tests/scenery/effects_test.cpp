// The trigger-driven scenery effects on small scenes: the pulse's turns, the
// symbol's glow, the elevator, the grates, the bats and the texture pan.
#include <gtest/gtest.h>

#include "game/scenery/emission.h"
#include "game/scenery/level_triggers.h"
#include "game/scenery/texture_pan.h"
#include "platform/anim/animation_state_machine.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/color.h"
#include "platform/render/material.h"
#include "scenery/stage.h"

namespace prowl::stage_test {
namespace {

// Teleports the visitor, then runs two frames, and so two physics steps, to let the trigger notice
// the entry or exit before the caller checks.
void visit(Stage& s, Vec3 where) {
  s.at("Visitor").transform().setPosition(where);
  s.frames(2);
}

TEST(EmissionPulse, RisesTurnsNearThreePointFiveFallsAndTurnsNearMinusHalf) {
  Stage s("effects");
  auto& pulse = s.get<EmissionPulse>("Pulse");
  auto& dim = s.get<EmissionPulse>("Dim");
  const MaterialData& glow = s.get<Material>("Assets/Glow").data();
  const MaterialData& glow2 = s.get<Material>("Assets/Glow2").data();
  // Each turn: the step count it happens after (one step per frame) and the value it turns at.
  struct Turn {
    int direction;  // etichetta after the turn
    int afterSteps;
    float at;
  };
  std::vector<Turn> turns;
  int steps = 0;
  int lastDir = pulse.etichetta;
  float before = pulse.redFloat;
  while (turns.size() < 3 && steps < 2000) {
    before = pulse.redFloat;
    s.frames(1);
    ++steps;
    // Every step moves by exactly one of the two rates, chosen by the
    // direction the step leaves behind.
    ASSERT_EQ(pulse.redFloat, pulse.etichetta == 0 ? before + 0.01f : before - 0.025f) << "step " << steps;
    if (pulse.etichetta != lastDir) {
      turns.push_back({pulse.etichetta, steps, before});
      lastDir = pulse.etichetta;
    }
    if (steps == 1) {
      EXPECT_FLOAT_EQ(pulse.redFloat, 0.01f) << "starts dim, rising from 0";
      EXPECT_TRUE(glow.isKeywordEnabled("_EMISSION"));
    }
    ASSERT_EQ(glow.color("_EmissionColor"), pulse.emissiveColor) << "step " << steps;
    ASSERT_EQ(glow2.color("_EmissionColor"), pulse.emissiveColor) << "step " << steps;
  }
  ASSERT_EQ(turns.size(), 3u);
  // A turn comes in the first step that starts past a bound: 351 rises of
  // 0.01 pass 3.5, 161 falls of 0.025 pass -0.5, 402 rises pass 3.5 again.
  const Turn expected[] = {{1, 352, 3.51f}, {0, 513, -0.515f}, {1, 915, 3.505f}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(turns[i].direction, expected[i].direction) << i;
    EXPECT_EQ(turns[i].afterSteps, expected[i].afterSteps) << i;
    EXPECT_NEAR(turns[i].at, expected[i].at, 1e-4f) << i;
  }
  // The colour is red times the encoded pulse, alpha included.
  const float g = linearToGamma(pulse.redFloat);
  EXPECT_EQ(pulse.emissiveColor, (Color{g, 0, 0, g}));
  // An empty list still pulses.
  EXPECT_FLOAT_EQ(dim.redFloat, pulse.redFloat);
  EXPECT_EQ(dim.etichetta, pulse.etichetta);
}

// The trigger works on the surface's own material copy. Leaving zeroes the emission colour, alpha
// included, but the keyword and the map stay, so the glow is ended by the colour alone.
TEST(EmissionSymbol, EnteringLightsTheOwnCopyLeavingBlacksTheGlowOnly) {
  Stage s("effects");
  auto& symbol = s.get<EmissionSymbol>("Symbol");
  const MaterialData& shared = s.get<Material>("Assets/Stone").data();
  const MaterialData& own = s.get<Surface>("Symbol/Rune").ownMaterial();
  // A pointer comparison: the symbol must hold this very copy, or the colour checks below would
  // read a material it never writes.
  ASSERT_EQ(symbol.mt1, &own);
  const float g = linearToGamma(0.7f);
  struct Row {
    const char* what;
    Vec3 visitor;
    float red;
    Color glow;
  };
  for (const Row& r :
       {Row{"in", {0, 0, 0}, 0.7f, Color{0, 0.5f * g, g, g}}, Row{"out", {0, 50, 0}, 0, Color{0, 0, 0, 0}},
        Row{"in again", {0, 0.5f, 0}, 0.7f, Color{0, 0.5f * g, g, g}}}) {
    visit(s, r.visitor);
    EXPECT_FLOAT_EQ(symbol.redFloat, r.red) << r.what;
    EXPECT_EQ(own.color("_EmissionColor"), r.glow) << r.what;
    EXPECT_TRUE(own.isKeywordEnabled("_EMISSION")) << r.what;
    EXPECT_EQ(own.texture("_EmissionMap"), "textures/rune_glow.png") << r.what << ": the map stays once set";
  }
  // The shared asset must stay untouched, or other surfaces using it would light up too.
  EXPECT_FALSE(shared.isKeywordEnabled("_EMISSION"));
  EXPECT_EQ(shared.texture("_EmissionMap"), "");
}

TEST(Elevator, StandsUntilABodyEntersThenFalls) {
  Stage s("effects");
  SceneObject& cage = s.at("Shaft/Elevator");
  ASSERT_EQ(s.get<Elevator>("Shaft/Trigger").elevator.tryGet(), &cage);
  const float start = cage.transform().position().y;
  s.frames(50);
  EXPECT_NEAR(cage.transform().position().y, start, 1e-4) << "no gravity before";
  visit(s, {20, 5, 0});
  EXPECT_TRUE(cage.find<RigidBody>()->useGravity);
  // 0.2 s of falling. At an ordinary 9.81 gravity that is roughly 0.2 units, well past the 0.05
  // asked for.
  s.frames(10);
  EXPECT_LT(cage.transform().position().y, start - 0.05f);
  // Leaving must not undo the entry: gravity stays on, and another 2 s lets the cage come to rest.
  visit(s, {20, 50, 0});
  s.frames(100);
  EXPECT_TRUE(cage.find<RigidBody>()->useGravity) << "one way";
  EXPECT_NEAR(cage.transform().position().y, 0.25f, 0.1f) << "down on the ground";
}

TEST(OpenDoor, EnteringStartsBothGratesAnimations) {
  Stage s("effects");
  struct Grate {
    const char* path;
  };
  const Grate grates[] = {{"grate 5"}, {"grate 6"}};
  s.frames(20);
  for (const Grate& g : grates) {
    EXPECT_FALSE(s.get<AnimationStateMachine>(g.path).enabled()) << g.path;
    EXPECT_EQ(s.at(std::string(g.path) + "/Bars").transform().localPosition(), Vec3()) << g.path;
  }
  // The bars slide 3 units up over the 2 s clip, starting in the step the
  // visitor enters, and rest open from then on.
  struct Row {
    int frames;  // since the visitor was put in the volume
    float height;
    const char* state;
  };
  const Row rows[] = {{1, 0.03f, "Opening"},
                      {50, 1.5f, "Opening"},
                      {99, 2.97f, "Opening"},
                      {100, 3, "Open"},
                      {250, 3, "Open"}};
  s.at("Visitor").transform().setPosition({40, 0, 0});
  int done = 0;
  for (const Row& r : rows) {
    s.frames(r.frames - done);
    done = r.frames;
    for (const Grate& g : grates) {
      SCOPED_TRACE(std::string(g.path) + " after " + std::to_string(r.frames) + " frames");
      EXPECT_TRUE(s.get<AnimationStateMachine>(g.path).enabled());
      EXPECT_EQ(s.get<AnimationStateMachine>(g.path).currentStateName(), r.state);
      EXPECT_NEAR(s.at(std::string(g.path) + "/Bars").transform().localPosition().y, r.height, 1e-4);
    }
  }
}

// Leaving neither logs nor brings the bats back. The second entry logs again although they are
// already off, which takes the count to 2.
TEST(DeactivateBat, EveryEntrySwitchesTheBatsOffAndSaysBat) {
  Stage s("effects");
  struct Row {
    Vec3 visitor;
    int bats;  // "bat" lines so far
  };
  for (const Row& r : {Row{{60, 50, 0}, 0}, Row{{60, 0, 0}, 1}, Row{{60, 50, 0}, 1}, Row{{60, 0.5f, 0}, 2}}) {
    visit(s, r.visitor);
    EXPECT_EQ(Stage::count("bat"), r.bats);
    EXPECT_EQ(s.at("bat 1").activeSelf(), r.bats == 0);
    EXPECT_EQ(s.at("bat 2").activeSelf(), r.bats == 0);
  }
}

TEST(TexturePan, OffsetIsGameTimeTimesSpeedOnTheOwnCopy) {
  Stage s("effects");
  auto& pan = s.get<TexturePan>("Water");
  const MaterialData& own = s.get<Surface>("Water").ownMaterial();
  struct Row {
    bool set;  // false: the speed the scene left alone
    float speed;
    int frames;
  };
  // Left alone, the texture moves one full repeat per second.
  for (const Row& r : {Row{false, 1, 50}, Row{false, 1, 25}, Row{true, -0.5f, 50}, Row{true, 2, 0}}) {
    if (r.set) pan.scrollSpeed = r.speed;
    s.frames(r.frames + 1);
    const double t = s.engine().clock().sinceStart();
    EXPECT_FLOAT_EQ(own.textureOffset("_MainTex").y, static_cast<float>(t * r.speed)) << r.speed;
    EXPECT_EQ(own.textureOffset("_MainTex").x, 0);
  }
  // Stands still while time does.
  s.engine().clock().setScale(0);
  const TextureOffset held = own.textureOffset("_MainTex");
  s.frames(10);
  EXPECT_EQ(own.textureOffset("_MainTex"), held);
  EXPECT_EQ(s.get<Material>("Assets/Glow").data().textureOffset("_MainTex"), TextureOffset{});
}

}  // namespace
}  // namespace prowl::stage_test
