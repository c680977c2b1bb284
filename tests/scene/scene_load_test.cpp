// Asynchronous scene loads through the engine, from the fixture project.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/scene_file.h"
#include "scene/scene_classes.h"

namespace prowl {
namespace {

using scene_test::fixture;
using scene_test::fixtureProject;
using scene_test::SceneKinds;

// Seconds passed to each engine frame, at 60 frames a second.
constexpr double kFrame = 1.0 / 60;

// An engine running a small hand-built scene, to see whether loads replace it.
struct Running {
  // Activates the scene and runs one frame, so kinds->frames already stands at 1 when a test
  // begins; counts made later must include it.
  explicit Running(ProjectSettings project) : engine(std::move(project)) {
    // Neither the name nor the index 7 occurs in the fixture project, so a replaced scene cannot
    // be mistaken for this one.
    auto scene = std::make_unique<Scene>("Start", 7);
    SceneObject& o = scene->create("Old");
    kinds = &o.add<SceneKinds>();
    old = &o;
    engine.activate(std::move(scene));
    engine.frame(kFrame);
  }
  Engine engine;
  // A handle rather than a pointer, so it can be asked after a switch whether the object still
  // exists.
  Ref<SceneObject> old;
  // A plain pointer into the starting scene: read it only while that scene is still running, as
  // after a failed load.
  SceneKinds* kinds = nullptr;
};

// Steps the engine until the load finishes and reports the number of frames in `frames`, 0 if it
// was done at once. The limit of 1000 keeps a stuck load from hanging the run, so callers still
// have to check the outcome.
std::shared_ptr<LoadHandle> runUntilDone(Engine& engine, const std::shared_ptr<LoadHandle>& h, int& frames) {
  frames = 0;
  while (!h->isDone() && frames < 1000) {
    engine.frame(kFrame);
    ++frames;
  }
  return h;
}

TEST(SceneLoad, ProgressRisesOverFramesAndTheSwitchComesAtTheEndOfTheLastOne) {
  scene_test::registerSceneClasses();
  ProjectSettings project = fixtureProject();
  // A small batch spreads the load over many frames, so that progress can be watched.
  project.loadObjectsPerFrame = 2;
  Running r(project);
  std::shared_ptr<LoadHandle> h = r.engine.loadScene("Nested");
  EXPECT_TRUE(r.engine.loading());

  std::vector<float> progress;
  while (!h->isDone() && progress.size() < 1000) {
    // Checked before each frame, so the old scene must stay in place until the frame that finishes
    // the load.
    ASSERT_EQ(r.engine.scene().name(), "Start");
    EXPECT_TRUE(r.old.isSet());
    r.engine.frame(kFrame);
    progress.push_back(h->progress());
  }
  ASSERT_FALSE(h->failed());
  // One frame to read, then two shares per object batch (build, then fields).
  const std::size_t objects = r.engine.scene().objectCount();
  // Rounds up, so an odd object gets a batch of its own. For the 9 objects of nested.yaml that is
  // 5 batches, and 1 + 2 * 5 = 11 frames.
  const std::size_t batches = (objects + 1) / 2;
  EXPECT_EQ(progress.size(), 1 + 2 * batches);
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]) << "frame " << i;
  EXPECT_EQ(progress.back(), 1.0f);
  // Full progress may show on the last frame but not on the one before it.
  EXPECT_LT(progress[progress.size() - 2], 1.0f);

  EXPECT_EQ(r.engine.scene().name(), "Nested");
  EXPECT_EQ(r.engine.scene().buildIndex(), 0);
  EXPECT_FALSE(r.old.isSet()) << "the old scene's objects are gone";
  auto* k = r.engine.scene().findPath("Player")->find<SceneKinds>();
  ASSERT_TRUE(k);
  EXPECT_EQ(k->creates, 1);
  EXPECT_EQ(k->frames, 0) << "activated after the frame calls of the frame that finished the load";
  r.engine.frame(kFrame);
  EXPECT_EQ(k->frames, 1);
  EXPECT_FALSE(r.engine.loading());
}

TEST(SceneLoad, LoadsByNameOrBuildIndex) {
  scene_test::registerSceneClasses();
  struct Case {
    const char* how;
    std::string name;  // empty: by index
    // Used when the name is empty; the rows with a name leave it at 0.
    int index;
    const char* expectName;
    int expectIndex;
  };
  const Case cases[] = {
      {"build order, by name", "Herd", 0, "Herd", 1},
      {"build order, by index", "", 1, "Herd", 1},
      {"outside the build order, by name", "Pasture", 0, "Pasture", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Running r(fixtureProject());
    int frames = 0;
    // The two calls pick different overloads, by int index or by string name, and both must end in
    // the same kind of handle.
    auto h = runUntilDone(r.engine, c.name.empty() ? r.engine.loadScene(c.index) : r.engine.loadScene(c.name),
                          frames);
    EXPECT_FALSE(h->failed());
    EXPECT_EQ(r.engine.scene().name(), c.expectName);
    EXPECT_EQ(r.engine.scene().buildIndex(), c.expectIndex);
    // Herd and Pasture share one file, so just the name and index tell the cases apart.
    EXPECT_EQ(r.engine.scene().file(), fixture("herd.yaml"));
    EXPECT_TRUE(r.engine.scene().findPath("Deer1/Legs/Leg1"));
  }
}

TEST(SceneLoad, AFailedLoadLeavesTheRunningSceneAsItWas) {
  scene_test::registerSceneClasses();
  struct Case {
    const char* how;
    std::function<std::shared_ptr<LoadHandle>(Engine&)> load;
    std::vector<std::string> logged;
  };
  std::vector<std::string> brokenLines;
  // The expected log lines come from validation, which ties the load's log to the same texts
  // without repeating them here.
  for (const SceneError& e : validateSceneFile(fixture("broken.yaml"), fixtureProject()))
    brokenLines.push_back(e.text());
  // Without this an empty list would let the log check below pass without checking a line.
  ASSERT_GT(brokenLines.size(), 1u);
  const Case cases[] = {
      {"a broken file", [](Engine& e) { return e.loadScene("Broken"); }, brokenLines},
      {"an unknown build index",
       [](Engine& e) { return e.loadScene(99); },
       {"cannot load build index 99: the build order has 3 scenes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Running r(fixtureProject());
    Scene* before = &r.engine.scene();
    // Clears lines logged by earlier cases, which could otherwise satisfy the check for this one.
    Log::clear();
    int frames = 0;
    auto h = runUntilDone(r.engine, c.load(r.engine), frames);
    // One more frame after the load has ended, to catch a switch that would come late.
    r.engine.frame(kFrame);
    EXPECT_TRUE(h->failed());
    EXPECT_EQ(&r.engine.scene(), before);
    EXPECT_EQ(r.engine.scene().name(), "Start");
    EXPECT_EQ(r.engine.scene().buildIndex(), 7);
    EXPECT_TRUE(r.old.isSet());
    // The 2 are the frame run by Running and the extra one above; `frames` are those spent
    // waiting. A load that fails at once gives 0 + 2.
    EXPECT_EQ(r.kinds->frames, frames + 2) << "the old scene kept running";
    EXPECT_FALSE(r.engine.loading());
    for (const std::string& line : c.logged) EXPECT_TRUE(Log::contains(line)) << line;
  }
}

}  // namespace
}  // namespace prowl
