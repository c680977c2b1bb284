// Cost of the per-frame dispatch: 1,000 components with trivial hooks.
//
// "ns_per_call" is wall time per component hook call; "allocs_per_frame"
// counts heap allocations inside the timed loop, which must stay at zero
// once a scene is running.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

#include "bench/alloc_count.h"
#include "platform/core/class_registry.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace {

std::atomic<std::size_t> gAllocations{0};

void* countedAlloc(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* countedAlignedAlloc(std::size_t size, std::align_val_t align) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  const auto a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return countedAlloc(size); }
void* operator new[](std::size_t size) { return countedAlloc(size); }
void* operator new(std::size_t size, std::align_val_t a) { return countedAlignedAlloc(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return countedAlignedAlloc(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace prowl::bench {

std::size_t allocationCount() { return gAllocations.load(std::memory_order_relaxed); }

namespace {

constexpr int kComponents = 1000;

class FrameCounter : public Component {
 public:
  int frames = 0;
  void onFrame() override { ++frames; }
};

class StepCounter : public Component {
 public:
  int steps = 0;
  void onStep() override { ++steps; }
};

// Starts a short routine every frame, as a prop that re-aims itself does.
class RoutineStarter : public Component {
 public:
  int done = 0;
  Routine hop() {
    co_await nextFrame();
    ++done;
  }
  void onFrame() override { engine().startRoutine(*this, hop()); }
};

template <class C>
std::unique_ptr<Scene> counters() {
  auto scene = std::make_unique<Scene>("Bench");
  for (int i = 0; i < kComponents; ++i) scene->create("Counter" + std::to_string(i)).add<C>();
  return scene;
}

// Runs `frame` per iteration and reports the cost per hook call.
template <class Frame>
void measure(benchmark::State& state, Engine& engine, double callsPerFrame, Frame frame) {
  for (int i = 0; i < 3; ++i) frame();  // pending starts, first-use growth
  const std::size_t allocsBefore = allocationCount();
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) frame();
  const auto t1 = std::chrono::steady_clock::now();
  const std::size_t allocs = allocationCount() - allocsBefore;
  const double frames = static_cast<double>(state.iterations());
  const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
  state.SetItemsProcessed(static_cast<std::int64_t>(frames * callsPerFrame));
  state.counters["ns_per_call"] = ns / (frames * callsPerFrame);
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / frames;
  benchmark::DoNotOptimize(engine.clock().frameCount());
}

void BM_FrameCalls(benchmark::State& state) {
  Log::setEcho(false);
  ClassRegistry::add<FrameCounter>("BenchFrameCounter");
  Engine engine;
  engine.activate(counters<FrameCounter>());
  // Stopped time isolates the frame calls: no fixed steps are taken.
  engine.clock().setScale(0);
  measure(state, engine, kComponents, [&] { engine.frame(1.0 / 60); });
  Log::clear();
}
BENCHMARK(BM_FrameCalls);

void BM_StepCalls(benchmark::State& state) {
  Log::setEcho(false);
  ClassRegistry::add<StepCounter>("BenchStepCounter");
  Engine engine;
  engine.activate(counters<StepCounter>());
  // Eight steps a frame, the cap; every frame also makes one (empty) frame
  // call per component, which is counted as a call too.
  const int steps = engine.project().maxStepsPerFrame;
  const double delta = steps * engine.project().stepSeconds;
  measure(state, engine, kComponents * (steps + 1.0), [&] { engine.frame(delta); });
  Log::clear();
}
BENCHMARK(BM_StepCalls);

// Routine frames are pooled: starting one per component per frame must not
// reach the heap once the pool is warm.
void BM_RoutineStarts(benchmark::State& state) {
  Log::setEcho(false);
  ClassRegistry::add<RoutineStarter>("BenchRoutineStarter");
  Engine engine;
  auto scene = std::make_unique<Scene>("Bench");
  for (int i = 0; i < 100; ++i) scene->create("Starter" + std::to_string(i)).add<RoutineStarter>();
  engine.activate(std::move(scene));
  measure(state, engine, 100, [&] { engine.frame(1.0 / 60); });
  Log::clear();
}
BENCHMARK(BM_RoutineStarts);

}  // namespace
}  // namespace prowl::bench

BENCHMARK_MAIN();
