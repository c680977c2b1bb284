// Cost of animating characters: 45 bodies of every look, each with its
// state machine, carried over the ground at a walk, a trot or a gallop (some
// blending between states) and posed once a frame: the state machines'
// advance and the rigs' gaits, clips, reaches and bone matrices.
//
// "us_per_frame" is wall time of the animation system's frame work;
// "allocs_per_frame" counts heap allocations inside the timed loop, which
// must stay at zero.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_count.h"
#include "platform/anim/anim_classes.h"
#include "platform/anim/animation_state_machine.h"
#include "platform/anim/animation_system.h"
#include "platform/anim/rig.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace prowl::bench {
namespace {

constexpr int kCharacters = 45;

const char* const kLooks[] = {"Zebra", "Giraffe", "Elephant", "Rhino",  "Crocodile", "Pig",
                              "Boar",  "Sheep",   "Goat",     "Cow",    "Buffalo",   "Deer",
                              "Stag",  "Gazelle", "Fox",      "Rabbit", "Hyena",     "Predator"};

void BM_AnimateCharacters(benchmark::State& state) {
  Log::setEcho(false);
  registerAnimationClasses();
  Engine engine;
  AnimationSystem animation;
  engine.addSystem(animation);
  auto scene = std::make_unique<Scene>("Bench");
  std::vector<SceneObject*> bodies;
  const std::string content = PROWL_CONTENT_DIR;
  for (int i = 0; i < kCharacters; ++i) {
    const std::string look = kLooks[i % std::size(kLooks)];
    const bool predator = look == "Predator";
    SceneObject& o = scene->create(look + std::to_string(i));
    o.transform().setPosition({static_cast<float>(i % 9) * 8, 0, static_cast<float>(i / 9) * 8});
    auto& machine = o.add<AnimationStateMachine>();
    machine.setControllerFile(content + (predator ? "/anim/Player.yaml" : "/anim/Animal.yaml"));
    machine.rootMotion = false;
    auto& rig = o.add<Rig>();
    rig.look = content + "/looks/" + look + ".yaml";
    rig.clips = content + "/clips/" +
                (look == "Crocodile" ? "Crocodile"
                 : look == "Giraffe" ? "Giraffe"
                 : predator          ? "Predator"
                                     : "Prey") +
                ".yaml";
    bodies.push_back(&o);
  }
  engine.activate(std::move(scene));
  // A third flee (run), the rest stroll; the predators walk.
  for (int i = 0; i < kCharacters; ++i) {
    auto* m = bodies[static_cast<std::size_t>(i)]->find<AnimationStateMachine>();
    if (i % 3 == 0) m->setBool("runBool", true);
    if (bodies[static_cast<std::size_t>(i)]->name().rfind("Predator", 0) == 0)
      m->setFloat("WalkFloat", 0.006f);
  }
  const double dt = 1.0 / 60;
  std::uint64_t frameNo = 0;
  const auto frame = [&] {
    ++frameNo;
    for (int i = 0; i < kCharacters; ++i) {
      SceneObject& o = *bodies[static_cast<std::size_t>(i)];
      const float speed = i % 3 == 0 ? 7.0f : (i % 3 == 1 ? 1.2f : 3.0f);
      o.transform().translate({0, 0, speed * static_cast<float>(dt)});
      // Now and then a state changes, so blends run too.
      if ((frameNo + static_cast<std::uint64_t>(i) * 7) % 240 == 0) {
        auto* m = o.find<AnimationStateMachine>();
        m->setBool("runBool", !m->getBool("runBool"));
      }
    }
    engine.frame(dt);
  };
  // Long enough for every body to have been through each of its states once:
  // a machine logs an event no component takes the first time it fires.
  for (int i = 0; i < 600; ++i) frame();
  std::size_t frames = 0;
  double seconds = 0;
  const std::size_t allocsBefore = allocationCount();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    frame();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++frames;
  }
  const std::size_t allocs = allocationCount() - allocsBefore;
  state.counters["us_per_frame"] = 1e6 * seconds / static_cast<double>(frames);
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.counters["rigs"] = static_cast<double>(animation.rigCount());
  engine.activate(std::make_unique<Scene>(""));
  engine.removeSystem(animation);
}
BENCHMARK(BM_AnimateCharacters)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace prowl::bench
