// The three bars: the drain that grows with level time, death a second
// before game over, drinking at a "Thirst" place, and the river's bite.

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "game/flow/flow_state.h"
#include "game/flow/game_manager.h"
#include "game/flow/menu.h"
#include "platform/ui/group_switches.h"
#include "player/player_rig.h"

namespace prowl::player_test {
namespace {

const char* const kBars[] = {"Health", "Water", "Hunger"};

// One float step of a bar near 1: per-step amounts are read to this.
constexpr float kUlp = 6e-8f;

TEST(Vitals, DrainGrowsWithLevelTime) {
  Game g("field");
  struct Probe {
    int step;  // the step whose drain is read
  };
  for (const Probe p : {Probe{250}, Probe{500}, Probe{1000}}) {
    SCOPED_TRACE(p.step);
    g.steps(p.step - 1 - static_cast<int>(std::lround(g.player().gameTime / kStep)));
    float before[3];
    for (int i = 0; i < 3; ++i) before[i] = g.bar(kBars[i]);
    g.steps(1);
    const float t = static_cast<float>(p.step * kStep);
    EXPECT_FLOAT_EQ(g.player().gameTime, t);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(before[i] - g.bar(kBars[i]), t / 1e6f, kUlp) << kBars[i];
  }
  // Twenty seconds in, a full bar has lost the sum of the per-step amounts,
  // 0.02 / 1e6 × (1 + 2 + ... + 1000).
  const float lost = 0.02f / 1e6f * (1000.0f * 1001.0f / 2);
  const test::Json d = g.dump();
  for (const char* key : {"health", "water", "hunger"}) {
    EXPECT_NEAR(d["bars"][key].number(), 1 - lost, 2e-5) << key;
    EXPECT_EQ(d["bars"][key].number(), d["values"][key].number()) << key;
  }
  EXPECT_FALSE(flowState(g.engine()).gameOver);
  EXPECT_EQ(errorLines(), 0) << errorText();
}

struct DeathCase {
  const char* name;
  const char* bar;
  float drains;  // starting fill in first-step drains (0.02 s / 1e6)
  int dyingStep;
};

inline void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.name; }

class Death : public ::testing::TestWithParam<DeathCase> {};

// A bar at or below zero kills the animal at once; the level is lost one
// second later and the game-over panel opens.
TEST_P(Death, LosesTheLevelASecondLater) {
  const DeathCase& c = GetParam();
  Game g("field");
  const float firstDrain = 0.02f / 1e6f;
  g.get<Image>(std::string("Player/HUD/Bars/") + c.bar).setFillAmount(c.drains * firstDrain);

  g.steps(c.dyingStep - 1);
  EXPECT_FALSE(g.anim().getBool("dieBool"));
  Ears ears(g);
  ears.listen(1.0 / kStepsPerSecond);
  EXPECT_EQ(g.bar(c.bar), 0.0f) << "the bar shows empty";
  EXPECT_TRUE(g.anim().getBool("dieBool"));
  EXPECT_EQ(g.anim().currentStateName(), "Die");
  ears.listen(1 - 1.0 / kStepsPerSecond);
  EXPECT_FALSE(flowState(g.engine()).gameOver) << "a step before the second is up";
  EXPECT_EQ(ears.heard("sounds/player_die.wav"), 1);
  g.steps(1);
  EXPECT_TRUE(flowState(g.engine()).gameOver);
  g.seconds(0.5);
  EXPECT_TRUE(g.get<Menu>("Canvas/GameOverPanel").isOpen());
  EXPECT_EQ(g.get<AnimationStateMachine>("Canvas/GameOverPanel").currentStateName(), "Open");
  EXPECT_EQ(g.get<GroupSwitches>("Canvas/GameOverPanel").alpha(), 1.0f);
  // Death is never undone, and later deaths raise the same flag again.
  g.seconds(1);
  EXPECT_TRUE(g.anim().getBool("dieBool"));
  EXPECT_TRUE(flowState(g.engine()).gameOver);
  EXPECT_EQ(errorLines(), 0) << errorText();
}

INSTANTIATE_TEST_SUITE_P(Bars, Death,
                         ::testing::Values(DeathCase{"HealthExactlyZero", "Health", 1, 1},
                                           DeathCase{"WaterExactlyZero", "Water", 1, 1},
                                           DeathCase{"HungerExactlyZero", "Hunger", 1, 1},
                                           // The raw value goes below zero while the bar can only show 0.
                                           DeathCase{"HealthBelowZero", "Health", 0.5f, 1},
                                           DeathCase{"HungerBelowZero", "Hunger", 0.25f, 1},
                                           // One drain left after the first step, three needed at the second.
                                           DeathCase{"WaterAtSecondStep", "Water", 2, 2}),
                         [](const ::testing::TestParamInfo<DeathCase>& i) {
                           return std::string(i.param.name);
                         });

TEST(Vitals, FullBarsLastAboutTwoHundredSeconds) {
  Game g("field");
  g.seconds(199);
  EXPECT_FALSE(g.anim().getBool("dieBool"));
  EXPECT_GT(g.bar("Health"), 0.0f);
  g.seconds(3);
  EXPECT_TRUE(g.anim().getBool("dieBool"));
  EXPECT_TRUE(flowState(g.engine()).gameOver);
}

struct DrinkCase {
  const char* name;
  const char* scene;
  float water;         // the water bar's starting fill
  double walkSeconds;  // full stick forward before pressing "Drink"
  bool drinks;
  bool refills;
  float healthDrain;  // health's drain in regular drains: 11 in a river
  bool buttonShown;   // the Drink button shows only at a "Thirst" volume, with room for water
};

inline void PrintTo(const DrinkCase& c, std::ostream* os) { *os << c.name; }

class Drinking : public ::testing::TestWithParam<DrinkCase> {};

TEST_P(Drinking, PressDrink) {
  const DrinkCase& c = GetParam();
  Game g(c.scene);
  g.get<Image>("Player/HUD/Bars/Water").setFillAmount(c.water);
  g.get<Image>("Player/HUD/Bars/Health").setFillAmount(0.6f);
  g.steps(1);
  if (c.walkSeconds > 0) {
    g.stick(0, 1);
    g.seconds(c.walkSeconds);
    g.stick(0, 0);
  } else {
    // The first step's drain is below a float step of the bar, so the
    // limit cases are pressed at exactly their starting fill.
    ASSERT_EQ(g.bar("Water"), c.water);
  }
  const float water = g.bar("Water"), health = g.bar("Health"), hunger = g.bar("Hunger");
  const float t0 = g.player().gameTime;

  EXPECT_EQ(g.at("Player/HUD/Buttons/Drink").activeSelf(), c.buttonShown);
  // Where the button is hidden the action is still the animal's own: what
  // it does then is what a press would have done.
  if (c.buttonShown)
    g.press("Player/HUD/Buttons/Drink");
  else
    g.player().Eating();
  EXPECT_EQ(g.player().eatBool, c.drinks);
  EXPECT_EQ(g.at("Player/HUD/EndDrink").activeSelf(), c.drinks) << "the stop button";
  EXPECT_EQ(g.anim().getBool("eatingBool"), c.drinks);

  const int n = kStepsPerSecond;
  g.steps(n);
  // Level time of the n steps, summed: what the regular drain takes.
  const float t1 = g.player().gameTime;
  const float drained = (t0 + t1 + static_cast<float>(kStep)) / 2 * n / 1e6f;
  const float refill = c.refills ? n * 0.00005f : 0;
  if (c.drinks) {
    EXPECT_EQ(g.anim().currentStateName(), "Eat");
    EXPECT_NEAR(g.bar("Water"), water + refill, n * kUlp) << "no drain while drinking";
    EXPECT_EQ(g.bar("Hunger"), hunger) << "no drain while drinking";
  } else {
    EXPECT_NEAR(g.bar("Water"), water - drained, n * kUlp);
    EXPECT_NEAR(g.bar("Hunger"), hunger - drained, n * kUlp);
  }
  EXPECT_NEAR(g.bar("Health"), health + refill - c.healthDrain * drained, 2 * n * kUlp)
      << "health drains either way";

  if (c.drinks) {
    g.press("Player/HUD/EndDrink");
    EXPECT_FALSE(g.player().eatBool);
    EXPECT_FALSE(g.at("Player/HUD/EndDrink").activeSelf());
    g.seconds(0.5);
    EXPECT_EQ(g.anim().currentStateName(), "Idle");
  }
  EXPECT_EQ(errorLines(), 0) << errorText();
}

INSTANTIATE_TEST_SUITE_P(
    Places, Drinking,
    ::testing::Values(DrinkCase{"AtTheWater", "meadow", 0.6f, 0, true, true, 1, true},
                      // 0.97f is a little above 0.97, so it is too full to start.
                      DrinkCase{"AtTheLimit", "meadow", 0.97f, 0, false, false, 1, false},
                      // Away from the water the animal still remembers it, and
                      // drinks the air: nothing flows in.
                      DrinkCase{"AfterWalkingAway", "meadow", 0.6f, 15, true, false, 1, false},
                      DrinkCase{"InTheRiver", "river", 0.6f, 0, false, false, 11, false}),
    [](const ::testing::TestParamInfo<DrinkCase>& i) { return std::string(i.param.name); });

TEST(Vitals, DrinkingStopsAtTheLimit) {
  struct Case {
    float water;
    int stays;          // stays until the bar reaches 0.97 or more
    bool landsOnLimit;  // the last refill lands on exactly 0.97f, which ends it
  };
  const float justShort = 0.97f - 0.00005f;
  ASSERT_EQ(justShort + 0.00005f, 0.97f) << "one refill lands exactly on 0.97f";
  // The float just below 0.97f is below 0.97 as well, so drinking starts.
  for (const Case c :
       {Case{std::nextafter(0.97f, 0.0f), 1, false}, Case{justShort, 1, true}, Case{0.96f, 200, false}}) {
    SCOPED_TRACE(c.water);
    Game g("meadow");
    g.get<Image>("Player/HUD/Bars/Water").setFillAmount(c.water);
    g.steps(1);
    // The first step's drain is below a float step of the bar.
    ASSERT_EQ(g.bar("Water"), c.water);
    g.press("Player/HUD/Buttons/Drink");
    ASSERT_TRUE(g.player().eatBool);
    int stays = 0;
    while (g.player().eatBool && stays < 1000) {
      g.steps(1);
      ++stays;
    }
    EXPECT_EQ(stays, c.stays);
    if (c.landsOnLimit) {
      EXPECT_EQ(g.bar("Water"), 0.97f);
    }
    EXPECT_GE(g.bar("Water"), 0.97f);
    EXPECT_LT(g.bar("Water"), 0.97f + 0.00005f);
    EXPECT_FALSE(g.at("Player/HUD/EndDrink").activeSelf());
    EXPECT_FALSE(g.anim().getBool("eatingBool"));
    // Full enough: the button hides, and the action itself is refused.
    EXPECT_FALSE(g.at("Player/HUD/Buttons/Drink").activeSelf());
    g.player().Eating();
    EXPECT_FALSE(g.player().eatBool);
  }
}

// Standing in a river drains health by t / 100,000 on every stay, on top of
// the regular t / 1,000,000: the stay comes after the step's own drain, and
// the flag it raises to skip that drain is down again before the next one.
// Where two rivers cross, both volumes report the stay and both drain.
TEST(Vitals, EachRiverStayDrainsHealthTenTimesTheRegularDrainOnTopOfIt) {
  struct Row {
    const char* scene;
    int rivers;  // "Water" volumes the animal stands in
  };
  for (const Row r : {Row{"field", 0}, Row{"river", 1}, Row{"ford", 2}}) {
    SCOPED_TRACE(r.scene);
    Game g(r.scene);
    g.seconds(5);
    const float health = g.bar("Health"), water = g.bar("Water");
    g.steps(1);
    const float t = g.player().gameTime;
    EXPECT_NEAR(health - g.bar("Health"), t / 1e6f + static_cast<float>(r.rivers) * t / 1e5f, 2 * kUlp);
    EXPECT_NEAR(water - g.bar("Water"), t / 1e6f, kUlp);
    EXPECT_FALSE(g.player().healthBool);
    EXPECT_FALSE(g.player().insideWaterBool) << "a river is not a drinking place";
    const test::Json d = g.dump();
    EXPECT_EQ(d["values"]["health"].number(), d["bars"]["health"].number());
    EXPECT_FALSE(d["insideWaterBool"].boolean());
  }
}

// Nothing checks the scene's wiring: without its water bar every vitals step
// stops at the water, with an error naming the field, after the stick has
// had its say.
TEST(Vitals, MissingBarStopsTheVitalsOnly) {
  Game g("nobar");
  g.stick(0, 1);
  g.seconds(1);
  EXPECT_GT(g.at("Player").transform().position().z, 0.3f) << "still walks";
  EXPECT_EQ(g.bar("Health"), 1.0f);
  EXPECT_EQ(g.bar("Hunger"), 1.0f);
  int lines = 0;
  for (const LogLine& l : Log::lines())
    lines += l.level == LogLevel::Error && l.text.find("\"waterLevel\" is not set") != std::string::npos;
  EXPECT_EQ(lines, kStepsPerSecond) << errorText();
}

}  // namespace
}  // namespace prowl::player_test
