/*
 * Runs scripted scenes through the engine and pins what each frame does: the exact order of hooks,
 * delayed calls, routines and destruction, then the number of fixed steps under time scaling and
 * under the caps on long frames. Each test is a table, and each row gets a fresh Rig, whose
 * constructor clears the shared trace and log so that no row sees another's notes. A row builds
 * its objects in the draft, go() makes that the running scene, and frames() advances it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/engine_rig.h"

namespace prowl {
namespace {

using rig::kStepFrame;
using rig::Probe;
using rig::Rig;
using rig::trace;

struct PhaseCase {
  const char* name;
  std::function<void(Rig&)> script;
  std::vector<std::string> expected;
};

TEST(PhaseOrder, EachScenarioProducesItsTrace) {
  const std::vector<PhaseCase> cases = {
      {"every onCreate, in tree order, before any onStart; onStart before the first step and frame call",
       [](Rig& r) {
         SceneObject& a = r.probe("A").object();
         r.probe("A1", &a);
         r.probe("B");
         r.go();
         r.frames(1, kStepFrame);
       },
       {"A.create", "A1.create", "B.create", "#1", "A.start", "A1.start", "B.start", "A.step", "A1.step",
        "B.step", "A.frame", "A1.frame", "B.frame"}},

      {"within a frame: steps, frame calls, delayed calls, routines, then destruction",
       [](Rig& r) {
         Probe& a = r.probe("A");
         Probe& b = r.probe("B");
         // The frame count guard keeps the mark to frame 1, since b no longer exists in frame 2. B
         // still gets its frame call after being marked, and B.destroy comes last.
         a.atFrame = [&b](Probe& self) {
           if (self.frames == 1) self.engine().destroy(b.object());
         };
         r.go();
         a.invoke("ping", 0);
         // The routine runs to its first wait inside startRoutine, so A.tick.0 lands before "#1".
         // It resumes once in frame 1 and returns, which destroys its frame and notes A.freed
         // ahead of B.destroy.
         r.engine.startRoutine(a, rig::ticker(&a, "tick", 1));
         r.frames(2, kStepFrame);
       },
       {"A.create", "B.create", "A.tick.0", "#1", "A.start", "B.start", "A.step", "B.step", "A.frame",
        "B.frame", "A.ping", "A.tick.1", "A.freed", "B.destroy", "#2", "A.step", "A.frame"}},

      {"a disabled component gets no step or frame calls but its delayed calls run; it starts when enabled",
       [](Rig& r) {
         Probe& a = r.probe("A");
         a.setEnabled(false);
         r.probe("B");
         r.go();
         a.invoke("ping", 0);
         r.frames(1, kStepFrame);
         a.setEnabled(true);
         r.frames(1, kStepFrame);
       },
       {"A.create", "B.create", "#1", "B.start", "B.step", "B.frame", "A.ping", "#2", "A.start", "A.step",
        "B.step", "A.frame", "B.frame"}},

      {"a component disabled after it started gets no step or frame calls; its delayed calls still run",
       [](Rig& r) {
         Probe& a = r.probe("A");
         r.go();
         r.frames(1, kStepFrame);
         a.setEnabled(false);
         a.invoke("ping", 0);
         r.frames(1, kStepFrame);
       },
       {"A.create", "#1", "A.start", "A.step", "A.frame", "#2", "A.ping"}},

      {"an object destroyed before its first frame is never started",
       [](Rig& r) {
         Probe& a = r.probe("A");
         r.probe("B");
         r.go();
         r.engine.destroy(a.object());
         r.frames(1, kStepFrame);
       },
       {"A.create", "B.create", "#1", "B.start", "B.step", "B.frame", "A.destroy"}},

      {"an inactive object gets nothing, not even creation or its delayed calls, until activated",
       [](Rig& r) {
         Probe& a = r.probe("A");
         a.object().setActive(false);
         r.probe("B");
         r.go();
         // Due at once, yet held while A is inactive: it passes two frames unrun and fires in the
         // third, after A has been created and started.
         a.invoke("ping", 0);
         r.frames(2, kStepFrame);
         // This mark shows that A.create comes from setActive itself, before frame 3 begins. From
         // then on A is called after B, though it was made first.
         trace().push_back("activate");
         a.object().setActive(true);
         r.frames(1, kStepFrame);
       },
       {"B.create", "#1", "B.start", "B.step", "B.frame", "#2", "B.step", "B.frame", "activate", "A.create",
        "#3", "A.start", "B.step", "A.step", "B.frame", "A.frame", "A.ping"}},

      {"a component added in onFrame is created at once and started before its first call",
       [](Rig& r) {
         Probe& a = r.probe("A");
         a.atFrame = [](Probe& self) {
           if (self.frames == 1) self.object().scene().create("C").add<Probe>();
         };
         r.go();
         r.frames(2, kStepFrame);
       },
       {"A.create", "#1", "A.start", "A.step", "A.frame", "C.create", "#2", "C.start", "A.step", "C.step",
        "A.frame", "C.frame"}},
  };
  for (const PhaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    c.script(r);
    EXPECT_EQ(trace(), c.expected);
    EXPECT_TRUE(Log::lines().empty());
  }
}

struct ScaleCase {
  float scale;
  int frames;  // at 60 fps
  // One game second holds 50 steps of 0.02 s. 60 frames at full scale and 120 at half scale both
  // make one second, and the margin of one allows for rounding at a step's edge.
  int minSteps, maxSteps;
  bool delayedCallRuns;  // one scheduled 0.1 s ahead
};

TEST(PhaseOrder, TimeScaleGovernsStepsAndDelayedCalls) {
  const ScaleCase cases[] = {
      {0.0f, 120, 0, 0, false},     //
      {0.00001f, 5, 0, 0, false},   //
      {1.0f, 60, 49, 51, true},     //
      {1.0f, 600, 499, 501, true},  // ten seconds must not drift
      {0.5f, 120, 49, 51, true},    //
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale) + ", " + std::to_string(c.frames) + " frames");
    Rig r;
    Probe& p = r.probe("P");
    r.go();
    r.engine.clock().setScale(c.scale);
    p.invoke("ping", 0.1);
    std::vector<std::uint64_t> woke;
    r.engine.startRoutine(p, rig::wakeAfter(&p, 0.1, &woke));
    r.frames(c.frames, rig::k60);
    EXPECT_GE(p.steps, c.minSteps);
    EXPECT_LE(p.steps, c.maxSteps);
    EXPECT_EQ(p.frames, c.frames);
    EXPECT_EQ(p.pingFrames.size(), c.delayedCallRuns ? 1u : 0u);
    EXPECT_EQ(woke.size(), c.delayedCallRuns ? 1u : 0u);
    const double expectedTime = c.frames * rig::k60 * static_cast<double>(c.scale);
    EXPECT_NEAR(r.engine.clock().gameTime(), expectedTime, 1e-9);
    // A zero scale must leave game time at exactly zero, which the tolerance above would not
    // insist on.
    EXPECT_EQ(r.engine.clock().gameTime() > 0, c.scale > 0);
    EXPECT_NEAR(r.engine.clock().unscaledSinceStart(), c.frames * rig::k60, 1e-9);
  }
}

struct CapCase {
  int maxSteps;
  double realDelta;
  int steps;
  bool dropsTime;
  bool capsDelta;
};

TEST(PhaseOrder, LongFramesAreCappedAndExtraStepsDropped) {
  const CapCase cases[] = {
      {8, 1.0, 8, true, true},     // 1 s capped to 1/3 s: 16 steps wanted
      {3, 0.1, 3, true, false},    // 5 steps wanted
      {8, 0.1, 5, false, false},   // under both caps
      {8, 0.16, 8, false, false},  // exactly at the step cap
  };
  for (const CapCase& c : cases) {
    SCOPED_TRACE("cap " + std::to_string(c.maxSteps) + ", delta " + std::to_string(c.realDelta));
    ProjectSettings project;
    project.maxStepsPerFrame = c.maxSteps;
    Rig r(project);
    Probe& p = r.probe("P");
    r.go();
    r.frames(1, c.realDelta);
    EXPECT_EQ(p.steps, c.steps);
    EXPECT_EQ(rig::countLines(LogLevel::Warning, "dropped"), c.dropsTime ? 1u : 0u);
    EXPECT_EQ(rig::countLines(LogLevel::Warning, "capped"), c.capsDelta ? 1u : 0u);
    // Time lost to the step cap still counts as game time: with a cap of 3 and a 0.1 s frame, the
    // steps cover 0.06 s while the clock moves on by 0.1 s. Only the cap on frame length shortens
    // it.
    EXPECT_NEAR(r.engine.clock().gameTime(), std::min(c.realDelta, project.maxFrameDelta), 1e-9);
    // Dropped time is gone for good: the next ordinary frame takes one step.
    r.frames(1, kStepFrame);
    // In the row capped at 3, a kept backlog of 2 steps would make this 6, not 4.
    EXPECT_EQ(p.steps, c.steps + 1);
  }
}

}  // namespace
}  // namespace prowl
