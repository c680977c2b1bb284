/*
 * Checks how references behave while the scene tree changes: a missing target ends only the call
 * that used it, destruction waits for the end of the frame and takes the subtree, and a copied
 * tree points at its own parts. It also pins what assigning a reference carries over and when the
 * tree's structure stamp moves. All but the assignment test build their objects in a Rig, where
 * go() has to come before any frame because it hands the draft to the engine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/engine_rig.h"

namespace prowl {
namespace {

using rig::kStepFrame;
using rig::Linker;
using rig::Probe;
using rig::Rig;
using rig::Seeker;
using rig::trace;

struct MissingCase {
  const char* name;
  bool setThenDestroy;  // otherwise never set
  const char* says;
};

TEST(MissingReference, EndsOnlyThatCallAndIsLoggedEveryTimeItHappens) {
  const MissingCase cases[] = {
      {"never set", false, "is not set"},
      {"target destroyed earlier", true, "was destroyed"},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    SceneObject& pack = r.object("Pack");
    // The parent puts a path into the error text: the log line has to say "Pack/Hunter", not just
    // the object's name.
    Seeker& seeker = r.object("Hunter", &pack).add<Seeker>();
    r.probe("Other");
    SceneObject& prey = r.object("Prey");
    r.go();
    if (c.setThenDestroy) {
      seeker.target = &prey;
      r.engine.destroy(prey);
    }
    r.frames(1, kStepFrame);
    // Frame 1 is only a lead-in. The never-set row has already logged an error in it, and in the
    // other row prey is not removed until its end; clearing here gives both rows the same start.
    Log::clear();
    trace().clear();

    r.frames(1, kStepFrame);
    // Hunter.reached is absent because the missing target cut the step short, while Other still
    // gets its step and frame call in the same frame.
    EXPECT_EQ(trace(), (std::vector<std::string>{"#2", "Hunter.seek", "Other.step", "Other.frame"}));
    ASSERT_EQ(Log::lines().size(), 1u);
    const LogLine& line = Log::lines()[0];
    EXPECT_EQ(line.level, LogLevel::Error);
    for (const char* part : {"CoreSeeker", "onStep", "\"Pack/Hunter\"", "\"target\"", c.says})
      EXPECT_NE(line.text.find(part), std::string::npos) << part << " missing from: " << line.text;

    // The trace and log are not cleared again, so the totals cover frames 2 and 3: two attempts
    // and two errors, with no folding of repeats.
    r.frames(1, kStepFrame);
    EXPECT_EQ(rig::countNotes("Hunter.seek"), 2u);
    EXPECT_EQ(rig::countNotes("Hunter.reached"), 0u);
    EXPECT_EQ(rig::countLines(LogLevel::Error, c.says), 2u);
  }
}

TEST(MissingReference, NamesTheFieldOfACopyAndOfAComponentAddedInCode) {
  Rig r;
  SceneObject& hunter = r.object("Hunter");
  hunter.add<Seeker>();
  r.go();
  r.engine.instantiate(hunter).setName("Copy");
  r.frames(1, kStepFrame);
  // Seeker declares target without a name; the name comes from describe, so it must reach both the
  // component added in code and the copied one. Each logs one error in the single frame.
  EXPECT_EQ(rig::countLines(LogLevel::Error, "field \"target\""), 2u);
  EXPECT_EQ(rig::countLines(LogLevel::Error, "\"Copy\""), 1u);
}

TEST(Destroy, IsDeferredToTheEndOfTheFrameAndTakesTheSubtree) {
  Rig r;
  Probe& watcher = r.probe("Watcher");
  Probe& denProbe = r.probe("Den");
  SceneObject& den = denProbe.object();
  Probe& cubProbe = r.probe("Cub", &den);
  SceneObject& cub = cubProbe.object();
  r.go();
  trace().clear();
  Ref<SceneObject> denRef = &den;
  // Named by hand, as no describe covers a local variable; the name is read back from the
  // exception below.
  Ref<SceneObject> cubRef{"cub"};
  cubRef = &cub;
  Ref<Probe> cubProbeRef = &cubProbe;
  const std::size_t handlesBefore = HandleTable::live();
  watcher.atFrame = [](Probe& self) {
    // In frame 2 find("Den") returns null, so running on would dereference it.
    if (self.frames != 1) return;
    Scene& s = self.object().scene();
    self.engine().destroy(*s.find("Den"));
    if (s.find("Den") && s.findPath("Den/Cub")) rig::note(self, "den still there");
  };
  r.frames(2, kStepFrame);
  EXPECT_EQ(trace(), (std::vector<std::string>{
                         "#1", "Watcher.start", "Den.start", "Cub.start", "Watcher.step", "Den.step",
                         "Cub.step", "Watcher.frame", "Watcher.den still there", "Den.frame", "Cub.frame",
                         "Den.destroy", "Cub.destroy", "#2", "Watcher.step", "Watcher.frame"}));
  EXPECT_FALSE(denRef.isSet());
  EXPECT_FALSE(cubRef.isSet());
  EXPECT_EQ(cubProbeRef.tryGet(), nullptr);
  try {
    (void)cubRef.get();
    ADD_FAILURE() << "a destroyed reference was readable";
  } catch (const MissingReference& e) {
    EXPECT_TRUE(e.destroyed());
    EXPECT_STREQ(e.field(), "cub");
  }
  EXPECT_EQ(r.engine.scene().find("Den"), nullptr);
  EXPECT_EQ(r.engine.scene().objectCount(), 1u);
  EXPECT_EQ(HandleTable::live(), handlesBefore - 4);  // two objects, two components
}

struct DyingCase {
  const char* name;
  std::function<void(Engine&, SceneObject& den, SceneObject& cub, SceneObject& stray)> mark;
  std::vector<std::string> dying;
  std::vector<std::string> survivors;
};

TEST(Destroy, EachDyingComponentGetsOneOnDestroyAndNoCallAfter) {
  const DyingCase cases[] = {
      {"child marked before its parent",
       [](Engine& e, SceneObject& den, SceneObject& cub, SceneObject&) {
         // Cub is covered twice, by its own mark and by its parent's, yet must get only one
         // onDestroy.
         e.destroy(cub);
         e.destroy(den);
       },
       {"Den", "Cub"},
       {"Stray", "Watcher"}},
      {"child marked after its parent",
       [](Engine& e, SceneObject& den, SceneObject& cub, SceneObject&) {
         e.destroy(den);
         e.destroy(cub);
       },
       {"Den", "Cub"},
       {"Stray", "Watcher"}},
      {"child made under a parent already marked",
       [](Engine& e, SceneObject& den, SceneObject&, SceneObject&) {
         e.destroy(den);
         // Late did not exist when Den was marked, but it has to die with Den all the same.
         den.scene().create("Late", &den).add<Probe>();
       },
       {"Den", "Cub", "Late"},
       {"Stray", "Watcher"}},
      {"object moved under a parent already marked",
       [](Engine& e, SceneObject& den, SceneObject&, SceneObject& stray) {
         e.destroy(den);
         stray.setParent(&den);
       },
       {"Den", "Cub", "Stray"},
       {"Watcher"}},
  };
  for (const DyingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    SceneObject& den = r.probe("Den").object();
    SceneObject& cub = r.probe("Cub", &den).object();
    SceneObject& stray = r.probe("Stray").object();
    r.probe("Watcher");
    r.go();
    c.mark(r.engine, den, cub, stray);
    r.frames(1, kStepFrame);
    for (const std::string& name : c.dying) EXPECT_EQ(rig::countNotes(name + ".destroy"), 1u) << name;
    trace().clear();
    r.frames(1, kStepFrame);
    std::vector<std::string> expected{"#2"};
    // The phase is the outer loop, since all steps come before all frame calls. The first row
    // expects "#2", Stray.step, Watcher.step, Stray.frame, Watcher.frame, so survivors must be
    // listed in call order.
    for (const char* hook : {"step", "frame"})
      for (const std::string& name : c.survivors) expected.push_back(name + "." + hook);
    EXPECT_EQ(trace(), expected);
    EXPECT_EQ(r.engine.scene().objectCount(), c.survivors.size());
  }
}

TEST(Instantiate, CopiesTheTreeRemappingInnerReferencesAndKeepingOuterOnes) {
  Rig r;
  SceneObject& deer = r.object("Deer");
  SceneObject& pack = r.object("Pack");
  SceneObject& wolf = r.object("Wolf", &pack);
  pack.transform().setLocalPosition({10, 0, 0});
  wolf.setTag("Beast");
  wolf.transform().setLocalPosition({3, 0, 0});
  Linker& original = wolf.add<Linker>();
  Probe& jawProbe = r.probe("Jaw", &wolf);
  SceneObject& jaw = jawProbe.object();
  jaw.transform().setLocalPosition({0, 1, 0});
  original.speed = 7.5f;
  original.count = 3;
  original.call = "howl";
  original.offset = {1, 2, 3};
  original.part = &jaw;
  original.prey = &deer;
  original.partProbe = &jawProbe;
  // Between them, part, prey and route cover a target inside the copied tree, one outside it and
  // the copied root itself.
  original.route = {&jaw, &deer, &wolf};
  r.go();
  trace().clear();

  SceneObject& copy = r.engine.instantiate(wolf);
  SceneObject* copyJaw = copy.child("Jaw");
  Linker* l = copy.find<Linker>();
  ASSERT_NE(copyJaw, nullptr);
  ASSERT_NE(l, nullptr);
  EXPECT_NE(&copy, &wolf);
  EXPECT_NE(copyJaw, &jaw);
  EXPECT_NE(l, &original);
  EXPECT_EQ(copy.tag(), "Beast");
  // Wolf is at 3 under Pack at 10, so at 13 in the world, and the copy must stand at the same
  // world position.
  EXPECT_EQ(copy.transform().position(), (Vec3{13, 0, 0}));
  EXPECT_EQ(copyJaw->transform().localPosition(), (Vec3{0, 1, 0}));

  EXPECT_EQ(l->speed, 7.5f);
  EXPECT_EQ(l->count, 3);
  EXPECT_EQ(l->call, "howl");
  EXPECT_EQ(l->offset, (Vec3{1, 2, 3}));
  EXPECT_EQ(l->part.tryGet(), copyJaw);
  EXPECT_EQ(l->prey.tryGet(), &deer);
  EXPECT_EQ(l->partProbe.tryGet(), copyJaw->find<Probe>());
  ASSERT_EQ(l->route.size(), 3u);
  EXPECT_EQ(l->route[0].tryGet(), copyJaw);
  EXPECT_EQ(l->route[1].tryGet(), &deer);
  EXPECT_EQ(l->route[2].tryGet(), &copy);
  EXPECT_EQ(original.part.tryGet(), &jaw);
  EXPECT_EQ(original.route[2].tryGet(), &wolf);

  // Creation hooks ran on the copy, with its references already in place.
  EXPECT_EQ(trace(), (std::vector<std::string>{"Wolf.create", "Jaw.create"}));
  EXPECT_TRUE(l->partWasOwnChildAtCreate);
  r.frames(1, kStepFrame);
  // No frame has run since go(), so the original Jaw and the copied one, which share a name, both
  // start in this frame.
  EXPECT_EQ(rig::countNotes("Jaw.start"), 2u);
  EXPECT_EQ(copyJaw->find<Probe>()->frames, 1);

  SceneObject& under = r.engine.instantiate(wolf, &deer);
  EXPECT_EQ(under.parent(), &deer);
  EXPECT_EQ(under.find<Linker>()->part.tryGet(), under.child("Jaw"));
}

TEST(Instantiate, AnInactiveCopyWaitsForActivationToBeCreated) {
  Rig r;
  Probe& p = r.probe("P");
  p.object().setActive(false);
  r.go();
  // The copy takes over the inactive state, so neither go() nor instantiate has noted a creation.
  // Activating the copy leaves the original inactive, hence a single P.create.
  SceneObject& copy = r.engine.instantiate(p.object());
  EXPECT_TRUE(trace().empty());
  copy.setActive(true);
  EXPECT_EQ(trace(), std::vector<std::string>{"P.create"});
}

// Assigning a reference takes the other's target but keeps its own field
// name, which belongs to the member that holds it and names it in errors.
TEST(Ref, AssignmentTakesTheTargetAndKeepsTheFieldName) {
  // A bare Tracked type is enough for a Ref to follow, so this test needs no scene or engine.
  struct Den : Tracked {};
  struct Case {
    const char* name;
    bool fromItself;
    bool sourceSet;
    bool sourceDestroyed;
  };
  const Case cases[] = {
      {"another set reference", false, true, false},
      {"itself", true, true, false},
      {"an unset reference", false, false, false},
      {"a reference whose target is gone", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Den mine, theirs;
    // On the heap so that it can die while b still refers to it, before the assignment.
    auto gone = std::make_unique<Den>();
    Ref<Den> a{"lair"};
    a = &mine;
    Ref<Den> b{"other"};
    if (c.sourceSet) b = c.sourceDestroyed ? gone.get() : &theirs;
    if (c.sourceDestroyed) gone.reset();
    const Ref<Den>& source = c.fromItself ? a : b;
    Den* const want = c.fromItself ? &mine : (c.sourceSet && !c.sourceDestroyed ? &theirs : nullptr);

    // a starts out set to mine, so an unset or dead source must clear it and not leave the old
    // target.
    a = source;
    EXPECT_EQ(a.tryGet(), want);
    EXPECT_STREQ(a.field(), "lair");
    if (!want) {
      try {
        (void)a.get();
        ADD_FAILURE() << "an unset reference gave a target";
      } catch (const MissingReference& e) {
        EXPECT_STREQ(e.field(), "lair");
        // The reason travels with the target: assigned from a dead reference, a reports destroyed;
        // assigned from an unset one, it does not.
        EXPECT_EQ(e.destroyed(), c.sourceDestroyed);
      }
    }
  }
}

// A view built from the tree (the renderer's) rebuilds when the stamp
// moves: every change of the tree's shape moves it, a moved transform or a
// plain frame does not, and a new scene never starts where an old one was.
TEST(StructureStamp, MovesWithEveryChangeOfTheTreeAndOnlyThen) {
  rig::Rig r;
  SceneObject& den = r.object("Den");
  SceneObject& cub = r.object("Cub", &den);
  r.go();
  Scene& scene = r.engine.scene();
  std::uint64_t last = scene.structureStamp();
  // Each call also resets the baseline, so a check covers just the changes since the previous one.
  auto moved = [&]() {
    const bool changed = scene.structureStamp() != last;
    last = scene.structureStamp();
    return changed;
  };
  r.frames(1, 0.02);
  cub.transform().setPosition({1, 2, 3});
  EXPECT_FALSE(moved()) << "frames and transforms leave the shape alone";
  SceneObject& pup = scene.create("Pup", &den);
  EXPECT_TRUE(moved()) << "made";
  pup.setParent(nullptr);
  EXPECT_TRUE(moved()) << "moved to another parent";
  pup.add<rig::Probe>();
  EXPECT_TRUE(moved()) << "given a component";
  r.engine.destroy(pup);
  EXPECT_FALSE(moved()) << "destruction waits for the end of the frame";
  r.frames(1, 0.02);
  EXPECT_TRUE(moved()) << "destroyed";

  rig::Rig other;
  other.object("Den");
  // other has not been activated, so scene() gives its draft. If the stamps matched, a view
  // holding last would take this new scene for the one it was built from.
  EXPECT_NE(other.scene().structureStamp(), last);
}

}  // namespace
}  // namespace prowl
