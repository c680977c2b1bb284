/*
 * Drives delayed calls and routines through a rig that runs frames of a chosen length, then
 * compares what ran and in which frame. Probes write notes to a shared trace, where marks such as
 * "#1" separate the frames, so order within a frame can be checked as well as the frame itself.
 * Each test adds its probes, calls go, schedules work and then runs frames. The pending and
 * running counts at the end show that finished, cancelled or orphaned work leaves nothing behind.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/engine_rig.h"

namespace prowl {
namespace {

using rig::k60;
using rig::kStepFrame;
using rig::Probe;
using rig::Rig;
using rig::trace;

// Keeps the frame marks and the three methods the tests invoke. Notes such as create, start and
// step would otherwise have to be listed in each expectation.
std::vector<std::string> callsOnly() {
  std::vector<std::string> out;
  for (const std::string& e : trace())
    if (e[0] == '#' || e.ends_with("ping") || e.ends_with("pong") || e.ends_with("relay")) out.push_back(e);
  return out;
}

// framesAfter is the delay divided by the scaled frame time: at scale 0.5 a delay of 1 second
// takes 120 frames of 1/60. A delay of 0 still takes one frame, because nothing runs at the moment
// of scheduling.
struct DueCase {
  float scale;
  double delay;
  int framesBefore;  // frames run before scheduling
  int framesAfter;   // the frame, counted from scheduling, in which it must run
};

// Summed frame times carry rounding error, so the ten second case is the strict one: 600 frames of
// 1/60 must count as 10 and not slip to frame 601.
TEST(DelayedCalls, RunInTheFrameWhereScaledTimeFirstReachesTheirDueTime) {
  const DueCase cases[] = {
      {1.0f, 1.0, 0, 60}, {0.5f, 1.0, 0, 120},  {2.0f, 1.0, 0, 30},
      {1.0f, 0.5, 7, 30}, {1.0f, 10.0, 0, 600}, {1.0f, 0.0, 3, 1},
  };
  for (const DueCase& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale) + ", delay " + std::to_string(c.delay) + ", after " +
                 std::to_string(c.framesBefore) + " frames");
    Rig r;
    Probe& p = r.probe("P");
    r.go();
    r.engine.clock().setScale(c.scale);
    r.frames(c.framesBefore, k60);
    p.invoke("ping", c.delay);
    std::vector<std::uint64_t> woke;
    // The same delay is given to a routine at the same moment, so that delayed calls and routine
    // waits are held to the same due frame.
    r.engine.startRoutine(p, rig::wakeAfter(&p, c.delay, &woke));
    // The five extra frames would expose a call that repeats or comes late. Frame numbers count
    // from the start of the run, so 7 frames before and 30 after give 37.
    r.frames(c.framesAfter + 5, k60);
    const auto due = static_cast<std::uint64_t>(c.framesBefore + c.framesAfter);
    EXPECT_EQ(p.pingFrames, std::vector<std::uint64_t>{due});
    EXPECT_EQ(woke, std::vector<std::uint64_t>{due});
    EXPECT_EQ(r.engine.pendingInvokes(), 0u);
    EXPECT_EQ(r.engine.runningRoutines(), 0u);
  }
}

TEST(DelayedCalls, DueTogetherRunByDueTimeThenCallOrder) {
  Rig r;
  Probe& x = r.probe("X");
  Probe& y = r.probe("Y");
  r.go();
  x.invoke("ping", 0.3);
  y.invoke("ping", 0.1);
  x.invoke("pong", 0.1);
  y.invoke("pong", 0.3);
  x.invoke("relay", 0.2);
  // One long frame makes the five calls due together. They sort into 0.1, 0.2 and 0.3, and equal
  // times keep the order in which invoke was called, even across components.
  r.frames(1, 0.3);
  EXPECT_EQ(callsOnly(), (std::vector<std::string>{"#1", "Y.ping", "X.pong", "X.relay", "X.ping", "Y.pong"}));
}

TEST(DelayedCalls, OneScheduledInsideADelayedCallWaitsForTheNextFrame) {
  Rig r;
  Probe& p = r.probe("P");
  r.go();
  p.invoke("relay", 0);
  r.frames(3, kStepFrame);
  // The pong that follows a relay comes one frame later even without a delay, so calls that
  // schedule each other cannot hold up a frame forever.
  EXPECT_EQ(callsOnly(), (std::vector<std::string>{"#1", "P.relay", "#2", "P.pong", "#3"}));
}

TEST(DelayedCalls, AnUnknownMethodIsLoggedWithClassAndMethodAndNothingIsScheduled) {
  Rig r;
  Probe& p = r.probe("P");
  r.go();
  p.invoke("howl", 0.5);
  // No frame has run yet: the name is looked up when invoke is called, not when the call falls
  // due.
  EXPECT_EQ(rig::countLines(LogLevel::Error, "CoreProbe"), 1u);
  EXPECT_EQ(rig::countLines(LogLevel::Error, "\"howl\""), 1u);
  EXPECT_EQ(r.engine.pendingInvokes(), 0u);
}

TEST(DelayedCalls, OneOnADestroyedComponentNeverRuns) {
  Rig r;
  Probe& p = r.probe("P");
  r.probe("Q");
  r.go();
  p.invoke("ping", 0.5);
  r.engine.destroy(p.object());
  r.frames(60, k60);
  EXPECT_EQ(rig::countNotes("P.ping"), 0u);
  EXPECT_EQ(rig::countNotes("P.destroy"), 1u);
  EXPECT_EQ(r.engine.pendingInvokes(), 0u);
  // Dropping the call is silent. A destroyed owner is an ordinary end for a pending call and not
  // an error.
  EXPECT_TRUE(Log::lines().empty());
}

TEST(DelayedCalls, CancelledCallsDoNotRun) {
  Rig r;
  Probe& p = r.probe("P");
  Probe& q = r.probe("Q");
  r.go();
  p.invoke("ping", 0.1);
  q.invoke("ping", 0.1);
  // Cancelling is per component: Q has the same method due at the same time and still gets its
  // call.
  p.cancelInvokes();
  r.frames(10, k60);
  EXPECT_EQ(rig::countNotes("P.ping"), 0u);
  EXPECT_EQ(rig::countNotes("Q.ping"), 1u);
}

TEST(Routines, RunAtOnceToTheirFirstWaitThenOnceAFrameAfterTheFrameCalls) {
  Rig r;
  Probe& p = r.probe("P");
  r.go();
  r.engine.startRoutine(p, rig::ticker(&p, "tick", 2));
  // The first tick is noted inside startRoutine, before frame 1 and even before P.start.
  EXPECT_EQ(trace(), (std::vector<std::string>{"P.create", "P.tick.0"}));
  EXPECT_EQ(r.engine.runningRoutines(), 1u);
  r.frames(3, kStepFrame);
  EXPECT_EQ(trace(), (std::vector<std::string>{"P.create", "P.tick.0", "#1", "P.start", "P.step", "P.frame",
                                               "P.tick.1", "#2", "P.step", "P.frame", "P.tick.2", "P.freed",
                                               "#3", "P.step", "P.frame"}));
  EXPECT_EQ(r.engine.runningRoutines(), 0u);
}

TEST(Routines, EndWhenTheirObjectIsDestroyed) {
  Rig r;
  SceneObject& den = r.object("Den");
  Probe& p = r.probe("P", &den);
  r.go();
  r.engine.startRoutine(p, rig::ticker(&p, "tick", 1000));
  r.frames(2, kStepFrame);
  // Ticks 0 to 2 have run by now, one at the start and one in each frame. The limit of 1000 is far
  // off, so the freed note can only come from the routine being ended early.
  r.engine.destroy(den);
  r.frames(3, kStepFrame);
  EXPECT_EQ(rig::countNotes("P.tick.2"), 1u);
  EXPECT_EQ(rig::countNotes("P.tick.3"), 1u);  // the frame of the destruction still runs it
  EXPECT_EQ(rig::countNotes("P.tick.4"), 0u);
  EXPECT_EQ(rig::countNotes("P.freed"), 1u);
  EXPECT_EQ(r.engine.runningRoutines(), 0u);
}

// A coroutine even with zero waits, because co_await appears in its body. The local note object is
// destroyed when the throw unwinds, which shows that the routine's locals are released. The
// component is read only before the first wait.
Routine snapAfter(Component* c, int waits) {
  rig::FreedNote freed{c->object().name() + ".freed"};
  for (int i = 0; i < waits; ++i) co_await nextFrame();
  throw std::runtime_error("snapped");
}

TEST(Routines, AnExceptionIsLoggedAndEndsTheRoutine) {
  // With 0 waits the throw happens inside startRoutine, with 2 it happens during a frame. Both
  // must be caught and logged in the same way.
  for (int waits : {0, 2}) {
    SCOPED_TRACE(std::to_string(waits) + " waits before the throw");
    Rig r;
    SceneObject& den = r.object("Den");
    Probe& p = r.probe("Cub", &den);
    r.go();
    r.engine.startRoutine(p, snapAfter(&p, waits));
    r.frames(4, kStepFrame);
    EXPECT_EQ(rig::countLines(LogLevel::Error, "snapped"), 1u);
    EXPECT_EQ(rig::countLines(LogLevel::Error, "CoreProbe.routine on \"Den/Cub\""), 1u);
    EXPECT_EQ(rig::countNotes("Cub.freed"), 1u);
    EXPECT_EQ(r.engine.runningRoutines(), 0u);
    EXPECT_EQ(p.frames, 4);  // the owner carries on
  }
}

TEST(Routines, PauseWhileTheirObjectIsInactive) {
  Rig r;
  Probe& p = r.probe("P");
  r.go();
  r.engine.startRoutine(p, rig::ticker(&p, "tick", 2));
  p.object().setActive(false);
  r.frames(3, kStepFrame);
  EXPECT_EQ(rig::countNotes("P.tick.1"), 0u);
  p.object().setActive(true);
  // The routine picks up where it stopped: two frames bring ticks 1 and 2, and the second one also
  // ends it.
  r.frames(2, kStepFrame);
  EXPECT_EQ(rig::countNotes("P.tick.1"), 1u);
  EXPECT_EQ(rig::countNotes("P.tick.2"), 1u);
  EXPECT_EQ(r.engine.runningRoutines(), 0u);
}

}  // namespace
}  // namespace prowl
