// The HUD's action buttons and what the animal's clips do with them: poses,
// root motion, sounds, and the paws' lunge that the wild animals feel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "game/animals/level_objectives.h"
#include "game/flow/flow_state.h"
#include "game/flow/game_manager.h"
#include "game/flow/menu.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/input/script.h"
#include "player/player_rig.h"

namespace prowl::player_test {
namespace {

struct ActionCase {
  const char* button;
  const char* parameter;  // raised by the button, or null
  const char* state;      // the pose half a second later
  bool rootMotion;
  const char* sound;       // a one-shot heard within the first second, or null
  const char* stopButton;  // lowers the parameter again, or null
};

inline void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.button; }

class Actions : public ::testing::TestWithParam<ActionCase> {};

TEST_P(Actions, PressAndStop) {
  const ActionCase& c = GetParam();
  Game g("den");
  g.steps(1);
  g.press(std::string("Player/HUD/Buttons/") + c.button);
  if (c.parameter) {
    EXPECT_TRUE(g.anim().getBool(c.parameter));
  }
  EXPECT_EQ(g.anim().rootMotion, c.rootMotion);
  Ears ears(g);
  ears.listen(0.5);
  EXPECT_EQ(g.anim().currentStateName(), c.state);
  ears.listen(0.5);
  if (c.sound) {
    EXPECT_EQ(ears.heard(c.sound), 1) << c.sound;
  }
  if (c.stopButton) {
    g.press(std::string("Player/HUD/Buttons/") + c.stopButton);
    EXPECT_FALSE(g.anim().getBool(c.parameter));
    EXPECT_TRUE(g.anim().rootMotion);
  }
  g.seconds(1.5);
  EXPECT_EQ(g.anim().currentStateName(), "Idle");
  EXPECT_TRUE(g.anim().rootMotion);
  EXPECT_EQ(errorLines(), 0) << errorText();
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, Actions,
    ::testing::Values(ActionCase{"Run", "runBool", "Idle", true, nullptr, "StopRun"},
                      ActionCase{"Rest", "restBool", "Rest", false, nullptr, "StopRest"},
                      ActionCase{"Sleep", "sleepBool", "Sleep", false, nullptr, "StopSleep"},
                      ActionCase{"Creep", "creepBool", "Creep", true, nullptr, "StopCreep"},
                      // The roar ends itself with its clip.
                      ActionCase{"Roar", "roarBool", "Roar", true, "sounds/player_roar.wav", nullptr},
                      ActionCase{"Jump", nullptr, "Jump", true, "sounds/player_footstep.wav", nullptr}),
    [](const ::testing::TestParamInfo<ActionCase>& i) { return std::string(i.param.button); });

// Running with the stick forward carries the animal at the run's pace, with
// a heavy footfall in every half cycle; walking treads softly, twice a second.
TEST(Actions, RunningCoversGround) {
  Game g("den");
  g.at("Prey").setActive(false);
  g.press("Player/HUD/Buttons/Run");
  g.stick(0, 1);
  g.seconds(0.5);
  const float z = g.at("Player").transform().position().z;
  Ears ears(g);
  ears.listen(1.2);
  EXPECT_EQ(g.anim().currentStateName(), "Run");
  EXPECT_NEAR(g.at("Player").transform().position().z - z, (7.4f + 0.3f) * 1.2f, 0.01f);
  EXPECT_EQ(ears.heard("sounds/player_run_step.wav"), 4) << "two in each 0.6 s cycle";
  EXPECT_EQ(ears.heard("sounds/player_footstep.wav"), 0) << "the walk's tread is not the run's";

  g.press("Player/HUD/Buttons/StopRun");
  g.seconds(0.5);
  Ears walking(g);
  walking.listen(2);
  EXPECT_EQ(g.anim().currentStateName(), "Walk");
  EXPECT_EQ(walking.heard("sounds/player_footstep.wav"), 4) << "two in each 1 s cycle";
  EXPECT_EQ(walking.heard("sounds/player_run_step.wav"), 0);
}

struct PaceCase {
  const char* name;
  const char* button;  // pressed first, or null
  float stick;
  const char* state;
  float speed;  // units a second over the ground
};

inline void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class Pace : public ::testing::TestWithParam<PaceCase> {};

// Full stick held as a person holds it: the run outpaces the
// fastest fleeing prey of any level by more than 2 units a second, the
// stalk is a slow walk low to the ground, and crouched with the stick let
// go the animal holds still.
TEST_P(Pace, FullStick) {
  const PaceCase& c = GetParam();
  Game g("den");
  g.at("Prey").setActive(false);
  if (c.button) g.press(std::string("Player/HUD/Buttons/") + c.button);
  g.stick(0, c.stick);
  g.seconds(0.5);
  const Vec3 from = g.at("Player").transform().position();
  g.seconds(3);  // as far as the den's ground goes at a run
  const Vec3 to = g.at("Player").transform().position();
  EXPECT_EQ(g.anim().currentStateName(), c.state);
  EXPECT_NEAR(std::hypot(to.x - from.x, to.z - from.z) / 3, c.speed, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Gaits, Pace,
                         ::testing::Values(PaceCase{"Walk", nullptr, 1, "Walk", 1.6f + 0.3f},
                                           PaceCase{"Run", "Run", 1, "Run", 7.4f + 0.3f},
                                           PaceCase{"Stalk", "Creep", 1, "Stalk", 0.7f + 0.3f},
                                           PaceCase{"CrouchedStill", "Creep", 0, "Creep", 0}),
                         [](const ::testing::TestParamInfo<PaceCase>& i) {
                           return std::string(i.param.name);
                         });

TEST(Pace, TheRunClosesOnTheFastestFleeingPreyByTwoUnitsASecond) {
  float fastest = kUsualRunSpeed;
  for (const auto& level : kLevelRunSpeeds) fastest = std::max(fastest, level.speed);
  Game g("den");
  g.at("Prey").setActive(false);
  g.press("Player/HUD/Buttons/Run");
  g.stick(0, 1);
  g.seconds(1);
  const float z = g.at("Player").transform().position().z;
  g.seconds(1);
  EXPECT_GE(g.at("Player").transform().position().z - z - fastest, 2.0f);
}

// Struck at a run, the swipe carries the animal on after its prey while the
// lunge, whose root motion is off, plants it where it stood.
TEST(Pace, ASwipeAtARunCarriesOnALungeStops) {
  for (const char* strike : {"PawAttack", "Attack"}) {
    SCOPED_TRACE(strike);
    Game g("den");
    g.at("Prey").setActive(false);
    g.press("Player/HUD/Buttons/Run");
    g.stick(0, 1);
    g.seconds(1);
    const float z = g.at("Player").transform().position().z;
    g.press(std::string("Player/HUD/Buttons/") + strike);
    g.seconds(0.6);
    const float covered = g.at("Player").transform().position().z - z;
    if (std::string(strike) == "PawAttack") {
      EXPECT_GT(covered, 1.2f) << "the swipe steps on";
    } else {
      EXPECT_LT(covered, 0.3f * 0.6f + 0.05f) << "only the stick's own pace";
    }
  }
}

struct LeaveCase {
  const char* button;
  const char* state;
  const char* parameter;
  float stick;            // pushed this way once the state has begun
  const char* walkState;  // where the stick takes the animal
};

inline void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.button << " " << c.stick; }

class LeaveByStick : public ::testing::TestWithParam<LeaveCase> {};

// Resting, sleeping or roaring, the animal gets going as soon as the stick
// is pushed, with no button to guess: the state's parameter is lowered, so
// letting the stick go leaves it standing instead of lying down again.
TEST_P(LeaveByStick, PushingTheStickGetsTheAnimalGoing) {
  const LeaveCase& c = GetParam();
  Game g("den");
  g.at("Prey").setActive(false);
  g.steps(1);
  g.press(std::string("Player/HUD/Buttons/") + c.button);
  g.seconds(0.6);
  ASSERT_EQ(g.anim().currentStateName(), c.state);
  const float z = g.at("Player").transform().position().z;

  g.stick(0, c.stick);
  g.seconds(1.2);
  EXPECT_EQ(g.anim().currentStateName(), c.walkState);
  EXPECT_FALSE(g.anim().getBool(c.parameter));
  EXPECT_TRUE(g.anim().rootMotion);
  EXPECT_GT((g.at("Player").transform().position().z - z) * c.stick, 0.3f) << "it walks off";

  g.stick(0, 0);
  g.seconds(1.5);
  EXPECT_EQ(g.anim().currentStateName(), "Idle");
  EXPECT_EQ(errorLines(), 0) << errorText();
}

INSTANTIATE_TEST_SUITE_P(States, LeaveByStick,
                         ::testing::Values(LeaveCase{"Rest", "Rest", "restBool", 1, "Walk"},
                                           LeaveCase{"Rest", "Rest", "restBool", -1, "WalkBack"},
                                           LeaveCase{"Sleep", "Sleep", "sleepBool", 1, "Walk"},
                                           LeaveCase{"Sleep", "Sleep", "sleepBool", -1, "WalkBack"},
                                           LeaveCase{"Roar", "Roar", "roarBool", 1, "Walk"},
                                           LeaveCase{"Roar", "Roar", "roarBool", -1, "WalkBack"}),
                         [](const ::testing::TestParamInfo<LeaveCase>& i) {
                           return std::string(i.param.button) + (i.param.stick > 0 ? "Forward" : "Back");
                         });

// The buttons that end rest and sleep get the animal up the same way.
TEST(LeaveByStick, TheButtonsGetUpThroughTheSamePose) {
  for (const char* button : {"Rest", "Sleep"}) {
    SCOPED_TRACE(button);
    Game g("den");
    g.press(std::string("Player/HUD/Buttons/") + button);
    g.seconds(1);
    g.press(std::string("Player/HUD/Buttons/") + (std::string(button) == "Rest" ? "StopRest" : "StopSleep"));
    bool gotUp = false;
    for (int i = 0; i < 25; ++i) {
      g.steps(1);
      gotUp = gotUp || g.anim().currentStateName() == "GetUp";
    }
    EXPECT_TRUE(gotUp);
    g.seconds(0.5);
    EXPECT_EQ(g.anim().currentStateName(), "Idle");
  }
}

// The stick held while the roar begins lets it be heard before it is cut.
TEST(LeaveByStick, ARoarIsHeardBeforeTheStickCutsIt) {
  Game g("den");
  g.at("Prey").setActive(false);
  g.stick(0, 1);
  g.seconds(0.5);
  ASSERT_EQ(g.anim().currentStateName(), "Walk");
  g.press("Player/HUD/Buttons/Roar");
  Ears ears(g);
  ears.listen(1.5);
  EXPECT_EQ(ears.heard("sounds/player_roar.wav"), 1);
  EXPECT_EQ(g.anim().currentStateName(), "Walk");
  EXPECT_FALSE(g.anim().getBool("roarBool"));
}

// Sleeping breathes with the source's own clip, started again a second on.
TEST(Actions, SleepBreathesLate) {
  Game g("den");
  g.press("Player/HUD/Buttons/Sleep");
  g.seconds(0.5);
  const AudioSource& source = g.get<AudioSource>("Player");
  const double now = g.engine().clock().unscaledSinceStart();
  int own = 0;
  for (const Voice& v : source.voices())
    if (v.own && v.clip) {
      ++own;
      EXPECT_GT(v.start, now) << "waits a second after the sleep begins";
      EXPECT_EQ(v.clip->file, "sounds/player_idle.wav");
    }
  EXPECT_EQ(own, 1);
  EXPECT_FALSE(source.isPlaying());
  g.seconds(0.7);
  EXPECT_TRUE(source.isPlaying());
}

// An attack pushes the paws into prey standing just out of their reach, so
// each strike begins a new contact while the attack is live, and the attack
// is called off before the clip ends.
TEST(Actions, StrikesReachThePrey) {
  struct Strike {
    const char* button;
    std::vector<std::string> paws;
    const char* sound;
  };
  const Strike strikes[] = {
      {"Attack", {"leftPaw", "rightPaw"}, "sounds/player_attack.wav"},
      {"PawAttack", {"rightPaw"}, "sounds/player_attack.wav"},
      {"Attack", {"leftPaw", "rightPaw"}, "sounds/player_attack.wav"},
  };
  Game g("den");
  auto& prey = g.get<PawTarget>("Prey");
  g.seconds(1);
  EXPECT_TRUE(prey.touches.empty()) << "paws at rest do not reach";
  Transform& body = g.at("Player").transform();
  const Vec3 start = body.position();
  for (const Strike& s : strikes) {
    SCOPED_TRACE(s.button);
    // Where it stood first: the swipe steps on, and each strike starts alike.
    body.setPosition(start);
    g.steps(2);
    prey.touches.clear();
    g.press(std::string("Player/HUD/Buttons/") + s.button);
    EXPECT_TRUE(g.player().attackBool);
    Ears ears(g);
    ears.listen(0.3);
    EXPECT_EQ(g.anim().currentStateName(), s.button);
    std::vector<std::string> paws;
    for (const auto& t : prey.touches) {
      paws.push_back(t.tag);
      EXPECT_TRUE(t.attacking) << t.tag;
    }
    std::sort(paws.begin(), paws.end());
    EXPECT_EQ(paws, s.paws);
    // The attack is called off once its reach is spent, so paws drawn back
    // through the prey they passed strike nothing a second time.
    prey.touches.clear();
    ears.listen(0.2);
    for (const auto& t : prey.touches) EXPECT_FALSE(t.attacking) << t.tag << " on the way back";
    EXPECT_EQ(ears.heard(s.sound), 1);
    g.seconds(1);
    EXPECT_FALSE(g.player().attackBool);
    EXPECT_TRUE(g.anim().rootMotion);
    EXPECT_EQ(g.anim().currentStateName(), "Idle");
  }
  EXPECT_EQ(errorLines(), 0) << errorText();
}

// A scene binding of levelClear clears the level as a mission objective does.
// Every clip the game ships is one readable, audible mono clip of a couple
// of seconds at most (the ambient loops a few more), as tools/make-sounds.py
// writes them.
TEST(Sounds, EveryClipIsAudible) {
  int clips = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(PROWL_CONTENT_DIR) + "/sounds")) {
    if (entry.path().extension() != ".wav") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++clips;
    AudioClip clip;
    std::string error;
    ASSERT_TRUE(readWav(entry.path().string(), clip, error)) << error;
    EXPECT_EQ(clip.channels, 1);
    EXPECT_GT(clip.length(), 0.05);
    // The beds under a level loop for longer; every one-shot is short.
    const bool bed = entry.path().filename().string().starts_with("ambient_");
    EXPECT_LE(clip.length(), bed ? 10.0 : 2.0);
    if (bed) {
      // A loop must not click where it wraps: the step from its last sample
      // to its first is no bigger than its steps usually are.
      double steps = 0;
      for (std::size_t i = 1; i < clip.samples.size(); ++i)
        steps += std::abs(clip.samples[i] - clip.samples[i - 1]);
      const double usual = steps / static_cast<double>(clip.samples.size() - 1);
      EXPECT_LE(std::abs(clip.samples.back() - clip.samples.front()), 3 * usual);
    }
    int peak = 0;
    for (std::int16_t v : clip.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 32767 / 3);
  }
  EXPECT_GE(clips, 10);
}

TEST(Actions, LevelClearBinding) {
  Game g("field");
  std::vector<ScriptError> errors;
  ScriptPlayer script(parseScript("0.5 call Player PlayerController.levelClear\n", "clear.txt", errors));
  ASSERT_TRUE(errors.empty());
  double runTime = 0;
  for (int i = 0; i < kStepsPerSecond; ++i, runTime += kStep) {
    script.apply(g.engine(), runTime);
    g.steps(1);
  }
  EXPECT_TRUE(flowState(g.engine()).levelCleared);
  EXPECT_FALSE(flowState(g.engine()).gameOver);
  g.seconds(0.5);
  EXPECT_TRUE(g.get<Menu>("Canvas/LevelClearedPanel").isOpen());
}

}  // namespace
}  // namespace prowl::player_test
