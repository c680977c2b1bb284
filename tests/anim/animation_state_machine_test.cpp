/*
 * Runs animation state machines through real engine frames and checks the state, clip time,
 * events, motion, tracks and parameters that come out. A test builds an AnimRig, adds a machine
 * from YAML, calls rig.go(), then sets parameters and steps frames of a fixed length before it
 * looks at the result. Table-driven tests make a fresh rig per row, and since EventLog's list is
 * static, it is the rig's constructor that empties it between rows. Expected times are sums of
 * frame lengths, so changing a frame count or dt means working out the row again.
 */
#include "platform/anim/animation_state_machine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "anim/anim_rig.h"
#include "platform/scene/scene_file.h"

namespace prowl {
namespace {

using anim_test::AnimRig;
using anim_test::count;
using anim_test::EventLog;
using anim_test::Fader;

using Setter = std::function<void(AnimationStateMachine&)>;

// One row runs in two phases: set parameters, run frames, then set and run again. An empty setter
// changes nothing, and a second phase of 0 frames leaves the machine as the first left it.
struct TransitionCase {
  const char* name;
  const char* transitions;  // the layer's transitions, as YAML
  const char* start;        // played before the first frame
  Setter first;             // parameters before the first phase
  int firstFrames;
  Setter second;  // parameters before the second phase
  int secondFrames;
  double dt;
  const char* expected;
  double expectedTime;  // clip seconds in the expected state; < 0 skips
  bool blending;
};

// Puts a YAML list after `transitions:` in a layer with five states. A, B, C and Hit give no
// length and run as 1 s clips: with exitTime 0.5, three frames of 0.2 s leave A at 0.5 s and put B
// at 0.1 s.
std::string transitionController(const char* transitions) {
  return std::string(R"(
parameters: {go: false, speed: 0, hit: trigger}
layers:
  - states:
      - {name: A}
      - {name: B}
      - {name: C}
      - {name: Hit}
      - {name: L, length: 0.5, loop: true}
    transitions: )") +
         transitions + "\n";
}

// exitTime is a fraction of the clip. L is 0.5 s long, so 0.5 means 0.25 s into a pass: with `go`
// set at 0.4 s, the next chance is at 0.75 s, and a run to 0.8 s leaves B at 0.05 s. A clip that
// does not loop stays past its exit point, so a late condition is met at once. Time left in a
// frame carries on through a chain: 2.5 s is 1 s of A, 1 s of B and 0.5 s of C. A blend's target
// runs from the blend's start, hence B at 0.4 s after a 0.3 s blend.
TEST(AnimationStateMachine, TakesTransitionsByConditionExitTimeAndBlend) {
  auto go = [](AnimationStateMachine& m) { m.setBool("go", true); };
  auto speed = [](float v) { return [v](AnimationStateMachine& m) { m.setFloat("speed", v); }; };
  auto hit = [](AnimationStateMachine& m) { m.setTrigger("hit"); };
  // clang-format off
  const std::vector<TransitionCase> cases = {
      {"bool met", "[{from: A, to: B, when: go}]", "A", go, 1, {}, 0, 0.1, "B", 0.1, false},
      {"bool not met", "[{from: A, to: B, when: go}]", "A", {}, 3, {}, 0, 0.1, "A", 0.3, false},
      {"negated bool", "[{from: A, to: B, when: not go}]", "A", {}, 1, {}, 0, 0.1, "B", 0.1, false},
      {"greater met", "[{from: A, to: B, when: speed > 0.5}]", "A",
       speed(0.6f), 1, {}, 0, 0.1, "B", -1, false},
      {"greater is strict", "[{from: A, to: B, when: speed > 0.5}]", "A",
       speed(0.5f), 1, {}, 0, 0.1, "A", -1, false},
      {"less met", "[{from: A, to: B, when: speed < 0.5}]", "A", speed(0.4f), 1, {}, 0, 0.1, "B", -1, false},
      {"every condition must hold", "[{from: A, to: B, when: [go, speed > 0.5]}]", "A",
       go, 2, {}, 0, 0.1, "A", -1, false},
      {"exit time not reached", "[{from: A, to: B, exitTime: 0.5}]", "A", {}, 4, {}, 0, 0.1, "A", 0.4, false},
      {"exit time reached, the rest of the frame goes on", "[{from: A, to: B, exitTime: 0.5}]", "A",
       {}, 3, {}, 0, 0.2, "B", 0.1, false},
      {"exit time with a condition not met", "[{from: A, to: B, exitTime: 0.5, when: go}]", "A",
       {}, 10, {}, 0, 0.1, "A", -1, false},
      {"exit time passed, condition comes later", "[{from: A, to: B, exitTime: 0.5, when: go}]", "A",
       {}, 8, go, 1, 0.1, "B", 0.1, false},
      {"looping: waits for the next pass of the exit point",
       "[{from: L, to: B, exitTime: 0.5, when: go}]", "L",
       {}, 4, go, 2, 0.1, "L", -1, false},
      {"looping: leaves at the next pass", "[{from: L, to: B, exitTime: 0.5, when: go}]", "L",
       {}, 4, go, 4, 0.1, "B", 0.05, false},
      {"blend: the source is current while it runs", "[{from: A, to: B, when: go, blend: 0.3}]", "A",
       go, 2, {}, 0, 0.1, "A", 0.2, true},
      {"blend: the target once it has run", "[{from: A, to: B, when: go, blend: 0.3}]", "A",
       go, 4, {}, 0, 0.1, "B", 0.4, false},
      {"declared order wins", "[{from: A, to: C, when: go}, {from: A, to: B, when: go}]", "A",
       go, 1, {}, 0, 0.1, "C", -1, false},
      {"chain at one instant", "[{from: A, to: B, when: go}, {from: B, to: C, when: go}]", "A",
       go, 1, {}, 0, 0.1, "C", 0.1, false},
      {"chain of exit times in one long frame",
       "[{from: A, to: B, exitTime: 1}, {from: B, to: C, exitTime: 1}]", "A",
       {}, 1, {}, 0, 2.5, "C", 0.5, false},
      {"from any state, on a trigger", "[{from: any, to: Hit, when: hit}]", "C",
       hit, 3, {}, 0, 0.1, "Hit", 0.3, false},
      {"from any state does not restart its own target", "[{from: any, to: B, when: go}]", "A",
       go, 5, {}, 0, 0.1, "B", 0.5, false},
  };
  // clang-format on
  for (const TransitionCase& c : cases) {
    SCOPED_TRACE(c.name);
    AnimRig r;
    AnimationStateMachine& m = r.machine(transitionController(c.transitions));
    r.rig.go();
    // Played before any frame runs, so the start state's clock begins at 0 and the expected times
    // can be counted from there.
    m.play(c.start);
    // Calling an empty std::function throws, so rows without a setter are skipped here and before
    // the second phase.
    if (c.first) c.first(m);
    r.frames(c.firstFrames, c.dt);
    if (c.second) c.second(m);
    r.frames(c.secondFrames, c.dt);
    EXPECT_EQ(m.currentStateName(), c.expected);
    EXPECT_EQ(m.isBlending(), c.blending);
    if (c.expectedTime >= 0) {
      // Repeated steps of 0.1 do not add up exactly in binary, so the time is compared with a
      // small tolerance.
      EXPECT_NEAR(m.stateTime(), c.expectedTime, 1e-6);
    }
    // A trigger reads back through getBool while it is set. The row with the `any` transition sets
    // `hit`; the others leave it at its initial false.
    EXPECT_FALSE(m.getBool("hit")) << "a taken transition uses up its trigger";
  }
}

TEST(AnimationStateMachine, PlaySwitchesAtOnceAndRefusesUnknownStates) {
  AnimRig r;
  AnimationStateMachine& m = r.machine(transitionController("[{from: A, to: B, when: go, blend: 1}]"));
  r.rig.go();
  m.setBool("go", true);
  // 0.3 s into a blend of 1 s, so play() below meets a blend that is well under way.
  r.frames(3, 0.1);
  ASSERT_TRUE(m.isBlending());
  m.play("C");
  EXPECT_EQ(m.currentStateName(), "C");
  EXPECT_FALSE(m.isBlending()) << "play drops a running blend";
  // No frame has run since play(), so this shows that the clock is reset by the call itself and
  // not by the next update.
  EXPECT_EQ(m.stateTime(), 0);
  // An unknown name leaves the current state alone and logs one error instead of throwing.
  m.play("Nowhere");
  EXPECT_EQ(m.currentStateName(), "C");
  EXPECT_EQ(rig::countLines(LogLevel::Error, "no state \"Nowhere\""), 1u);
}

// `zero`, `mid` and `end` are how often each event should have fired after `frames` steps of `dt`
// seconds.
struct EventCase {
  bool loop;
  double dt;
  int frames;
  std::size_t zero, mid, end;
};

// Eleven frames of 0.1 s make 1.1 s: four whole passes and 0.1 s of a fifth, which has fired its
// start event but not the one at 0.125 s, so 5, 4, 4. Four frames of 0.25 s stop exactly on the
// fourth pass's end, and the start event of a fifth must not fire yet, so 4, 4, 4. Steps such as
// 0.0625 and 0.25 are exact in binary, so those frames land right on the events.
TEST(AnimationStateMachine, FiresEventsOncePerPassAtStartMiddleAndEnd) {
  // A 0.25 s clip with events at 0, 0.125 and its end.
  const std::vector<EventCase> cases = {
      {true, 0.0625, 16, 4, 4, 4},  // frames that land on every event
      {true, 0.1, 11, 5, 4, 4},     // 1.1 s: the fifth pass has begun
      {true, 0.25, 4, 4, 4, 4},     // one pass per frame, ending on the clip's end
      {true, 0.5, 2, 4, 4, 4},      // two passes per frame
      {true, 0.75, 1, 3, 3, 3},     // three passes in one frame
      {true, 0.3, 1, 2, 1, 1},      // into the second pass
      {false, 0.75, 1, 1, 1, 1},   {false, 0.0625, 16, 1, 1, 1},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.loop ? "looping" : "once") << " dt " << c.dt << " x" << c.frames);
    AnimRig r;
    // The events are written last to first on purpose of the order check below: calls must follow
    // clip time, not the order in the YAML.
    r.machine(std::string(R"(
layers:
  - states:
      - name: S
        length: 0.25
        loop: )") +
              (c.loop ? "true" : "false") +
              R"(
        events: [{time: end, call: end}, {time: 0.125, call: mid}, {time: 0, call: zero}]
)");
    r.rig.go();
    r.frames(c.frames, c.dt);
    EXPECT_EQ(count("zero"), c.zero);
    EXPECT_EQ(count("mid"), c.mid);
    EXPECT_EQ(count("end"), c.end);
    // However the frames fall, the calls come in clip order, pass after pass.
    const char* order[] = {"zero", "mid", "end"};
    const auto& calls = EventLog::calls();
    // Passes repeat zero, mid, end, so call i must be order[i % 3]. A run that stops inside a pass
    // still fits: the 13th call of the 1.1 s row has index 12, which is `zero`.
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i], order[i % 3]) << "call " << i;
  }
}

// A has events at 0.25 s, 0.5 s and its end. The first two rows leave it at 0.2 s. In the blend
// row A keeps running as the source for 0.5 s, up to 0.7 s, and must stay silent though it passes
// 0.5 s. In the last row one frame of 2 s would cover all of A, but the handler at 0.25 s plays B,
// which has to drop the events still due in that frame.
TEST(AnimationStateMachine, StateLeftMidClipFiresNothingFurther) {
  struct Case {
    const char* name;
    const char* leave;  // a transition, or nothing for A's event at 0.25 s that plays B
    double firstFrame;  // seconds; the event's row plays the rest of A in the same frame
  };
  const std::vector<Case> cases = {
      {"cut", "transitions: [{from: A, to: B, when: go}]", 0.2},
      {"blend", "transitions: [{from: A, to: B, when: go, blend: 0.5}]", 0.2},
      {"an event plays another state", "", 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnimRig r;
    // The raw string ends in four spaces, which line up the `transitions` key with `states`. An
    // empty `leave` just adds a blank line.
    AnimationStateMachine& m = r.machine(std::string(R"(
parameters: {go: false}
layers:
  - states:
      - {name: A, events: [{time: 0.25, call: leave}, {time: 0.5, call: mid}, {time: end, call: end}]}
      - {name: B, loop: true, events: [{time: 0, call: enter}]}
    )") + c.leave + "\n");
    r.rig.go();
    r.frames(1, c.firstFrame);
    // The last row declares no transitions, so there the parameter has no effect and B was reached
    // through the event alone.
    m.setBool("go", true);
    r.frames(9, 0.1);
    EXPECT_EQ(m.currentStateName(), "B");
    EXPECT_EQ(count("mid"), 0u);
    EXPECT_EQ(count("end"), 0u);
    // B loops over 1 s and gets nine frames, 0.9 s. In the last row this also shows that the 1.75
    // s left of the long frame are not spent on B, as that would start further passes and fire
    // `enter` again.
    EXPECT_EQ(count("enter"), 1u) << "B's first pass has not ended yet";
  }
}

// The clip is 0.1 s long and loops, so ten frames of 0.1 s bring the event up ten times, yet the
// log may hold a single line about it.
TEST(AnimationStateMachine, EventNoComponentTakesIsLoggedOnce) {
  AnimRig r;
  r.machine("layers: [{states: [{name: S, length: 0.1, loop: true, events: [{time: 0.05, call: howl}]}]}]");
  r.rig.go();
  r.frames(10, 0.1);
  EXPECT_EQ(rig::countLines(LogLevel::Error, "method \"howl\""), 1u);
}

struct MotionCase {
  const char* name;
  const char* state;
  float yaw;  // the object's heading before it starts
  float playbackSpeed;
  // Each entry sets the machine's rootMotion switch and holds it for five frames of 0.1 s.
  std::vector<bool> switchPerHalfSecond;
  Vec3 position;
  Vec3 forward;
};

// Forward motion is 2 units a second, so 1 s gives 2, and half playback speed or half the time
// switched on gives 1. Switching on half way also gives 1: distance passed over while off is not
// made up later. Turning at 90 degrees a second swings forward from +z to +x in the same second.
TEST(AnimationStateMachine, RootMotionMovesTheObjectWhileTheSwitchIsOn) {
  const std::vector<MotionCase> cases = {
      {"walks forward", "Walk", 0, 1, {true, true}, {0, 0, 2}, {0, 0, 1}},
      {"switched off", "Walk", 0, 1, {false, false}, {0, 0, 0}, {0, 0, 1}},
      {"switched off half way", "Walk", 0, 1, {true, false}, {0, 0, 1}, {0, 0, 1}},
      {"switched on half way", "Walk", 0, 1, {false, true}, {0, 0, 1}, {0, 0, 1}},
      {"along its own forward", "Walk", 90, 1, {true, true}, {2, 0, 0}, {1, 0, 0}},
      {"at half speed", "Walk", 0, 0.5f, {true, true}, {0, 0, 1}, {0, 0, 1}},
      {"turns about up", "Turn", 0, 1, {true, true}, {0, 0, 0}, {1, 0, 0}},
  };
  for (const MotionCase& c : cases) {
    SCOPED_TRACE(c.name);
    AnimRig r;
    AnimationStateMachine& m = r.machine(R"(
layers:
  - states:
      - {name: Walk, loop: true, rootMotion: {forward: 2}}
      - {name: Turn, loop: true, rootMotion: {turn: 90}}
)");
    // The heading is set before the start, and the motion must follow it: at a yaw of 90 the walk
    // goes along +x instead of +z.
    m.object().transform().setRotation(Quat::euler(0, c.yaw, 0));
    r.rig.go();
    m.play(c.state);
    m.playbackSpeed = c.playbackSpeed;
    for (bool on : c.switchPerHalfSecond) {
      m.rootMotion = on;
      r.frames(5, 0.1);
    }
    const Transform& t = m.transform();
    EXPECT_NEAR(distance(t.position(), c.position), 0, 1e-4) << t.position().x << " " << t.position().z;
    EXPECT_NEAR(distance(t.forward(), c.forward), 0, 1e-4);
  }
}

// Track paths start at the machine's own object: `Arm/Hand` is a grandchild and an empty path is
// the object itself. Half a second into Wave each track is half way between its two keys: y 1, 45
// degrees, scale 2, alpha 0.5.
TEST(AnimationStateMachine, TracksMoveChildrenAndBlendBetweenStates) {
  AnimRig r;
  AnimationStateMachine& m = r.machine(R"(
parameters: {rest: false}
layers:
  - states:
      - name: Wave
        tracks:
          - {path: Arm/Hand, property: position, keys: [[0, [0, 0, 0]], [1, [0, 2, 0]]]}
          - {path: Arm, property: rotation, keys: [[0, [0, 0, 0]], [1, [0, 90, 0]]]}
          - {path: "", property: scale, keys: [[0, [1, 1, 1]], [1, [3, 3, 3]]]}
          - {path: "", property: alpha, keys: [[0, 0], [1, 1]]}
      - name: Rest
        tracks:
          - {path: Arm/Hand, property: position, keys: [[0, [0, 0, 0]]]}
    transitions: [{from: Wave, to: Rest, when: rest, blend: 0.4}]
)");
  SceneObject& body = m.object();
  // The alpha track has no transform value to write; it reaches the object through this
  // component's AlphaTarget interface.
  auto& fader = body.add<Fader>();
  SceneObject& arm = r.rig.object("Arm", &body);
  SceneObject& hand = r.rig.object("Hand", &arm);
  r.rig.go();
  r.frames(5, 0.1);
  EXPECT_NEAR(hand.transform().localPosition().y, 1, 1e-5);
  EXPECT_LT(angleBetween(arm.transform().localRotation(), Quat::euler(0, 45, 0)), 0.01f);
  EXPECT_NEAR(body.transform().localScale().x, 2, 1e-5);
  EXPECT_NEAR(fader.alpha, 0.5f, 1e-5);

  // Half way through the blend: Wave has reached 0.7 s (y 1.4), Rest holds 0.
  m.setBool("rest", true);
  // 0.2 s of a 0.4 s blend weighs both states equally: 0.5 * 1.4 + 0.5 * 0 = 0.7.
  r.frames(2, 0.1);
  EXPECT_NEAR(hand.transform().localPosition().y, 0.7, 1e-5);
  // The blend's 0.4 s are now used up, so Rest is current and its single key holds the hand at 0.
  r.frames(2, 0.1);
  EXPECT_EQ(m.currentStateName(), "Rest");
  EXPECT_NEAR(hand.transform().localPosition().y, 0, 1e-6);
}

TEST(AnimationStateMachine, ParametersReadBackAndUnknownNamesWarnOnce) {
  AnimRig r;
  AnimationStateMachine& m =
      r.machine("parameters: {open: true, speed: 1.5, hit: trigger}\nlayers: [{states: [{name: S}]}]");
  r.rig.go();
  EXPECT_TRUE(m.getBool("open"));
  EXPECT_FLOAT_EQ(m.getFloat("speed"), 1.5f);
  m.setBool("open", false);
  m.setFloat("speed", -2);
  m.setTrigger("hit");
  EXPECT_FALSE(m.getBool("open"));
  EXPECT_FLOAT_EQ(m.getFloat("speed"), -2);
  // No frame runs in this test and the controller has no transitions, so nothing can use up the
  // trigger before it is read.
  EXPECT_TRUE(m.getBool("hit"));

  // Both the write and the read of `opn` name a missing parameter, six calls in all, and they
  // share one warning. The float write to a bool is a separate fault with a warning of its own.
  for (int i = 0; i < 3; ++i) {
    m.setBool("opn", true);
    EXPECT_FALSE(m.getBool("opn"));
    m.setFloat("open", 3);  // a bool, not a float
  }
  EXPECT_EQ(rig::countLines(LogLevel::Warning, "no parameter \"opn\""), 1u);
  EXPECT_EQ(rig::countLines(LogLevel::Warning, "(did you mean \"open\"?)"), 1u);
  EXPECT_EQ(rig::countLines(LogLevel::Warning, "parameter \"open\" is a bool, not a float"), 1u);
  // `open` was last set to false, so a float 3 taken as a bool would show up here as true.
  EXPECT_FALSE(m.getBool("open")) << "a write of the wrong kind changes nothing";
}

// `fades` tells whether the panel's clock moves at all under this time scale; without it the row
// ends once Opening is reached.
struct PanelCase {
  const char* name;
  float timeScale;
  bool unscaledTime;
  bool fades;
};

// The frames are 0.05 s long. Four of them into Opening give alpha 0.8, and one into Closing gives
// 0.8 on the way down, both matching a linear fade of 0.25 s. The row paused on game time still
// enters Opening, since a condition needs no time to pass, but goes no further.
TEST(AnimationStateMachine, PanelOpensOnlyAfterItsFadeAndClosesWhenToldTo) {
  const std::vector<PanelCase> cases = {
      {"game time", 1, false, true},
      {"paused, on real time", 0, true, true},
      {"paused, on game time", 0, false, false},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Controller paths are the content folder's, as in a loaded project.
    ProjectSettings project = anim_test::longFrames();
    project.contentRoot = PROWL_CONTENT_DIR;
    AnimRig r(project);
    std::vector<SceneError> errors;
    // The rig has to be built before this load, because its constructor registers the component
    // classes a scene can name.
    auto scene = loadSceneFile(anim_test::fixture("panel_scene.yaml"), "Panel", -1, project, errors);
    ASSERT_TRUE(scene) << (errors.empty() ? "" : errors[0].text());
    // The loaded scene replaces the rig's draft, so `pause` is looked up after the move and before
    // go().
    r.rig.draft = std::move(scene);
    SceneObject& pause = *r.rig.draft->findPath("Pause");
    SceneObject& other = r.rig.object("Other");
    auto& otherMachine = other.add<AnimationStateMachine>();
    otherMachine.setControllerFile("anim/Panel.yaml");
    r.rig.go();
    auto& m = *pause.find<AnimationStateMachine>();
    auto& fader = *pause.find<Fader>();
    EXPECT_EQ(m.controller(), otherMachine.controller()) << "one file is parsed once and shared";
    // With this on, the machine advances by real time, which is what lets the fade run at a time
    // scale of 0.
    m.unscaledTime = c.unscaledTime;
    r.rig.engine.clock().setScale(c.timeScale);

    // One frame with `isOpen` still false shows that the panel rests closed and invisible instead
    // of opening by itself.
    r.frames(1, 0.05);
    EXPECT_EQ(m.currentStateName(), "Closed");
    EXPECT_EQ(fader.alpha, 0);
    m.setBool("isOpen", true);
    r.frames(4, 0.05);
    EXPECT_EQ(m.currentStateName(), "Opening");
    if (!c.fades) continue;
    EXPECT_NEAR(fader.alpha, 0.8f, 1e-4);
    // 0.3 s in total since `isOpen` was set, just past the fade, so the machine has moved on to
    // Open at full alpha.
    r.frames(2, 0.05);
    EXPECT_EQ(m.currentStateName(), "Open");
    EXPECT_EQ(fader.alpha, 1);
    // Another half second, to show that Open holds for as long as `isOpen` stays true.
    r.frames(10, 0.05);
    EXPECT_EQ(m.currentStateName(), "Open");

    m.setBool("isOpen", false);
    r.frames(1, 0.05);
    EXPECT_EQ(m.currentStateName(), "Closing");
    EXPECT_NEAR(fader.alpha, 0.8f, 1e-4);
    // 0.3 s after `isOpen` went false, the fade out is over and alpha is exactly 0 again.
    r.frames(5, 0.05);
    EXPECT_EQ(m.currentStateName(), "Closed");
    EXPECT_EQ(fader.alpha, 0);
  }
}

}  // namespace
}  // namespace prowl
