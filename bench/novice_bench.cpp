// Cost of one of the novice player's looks: on mission 32 (the most marks on
// the map, the tallest objective card) the eyes build the frame's draw list
// and read it into a screen view, and the mind decides. The novice looks
// every 0.3 s, so this is paid about once every 18 frames at 60 fps.
//
// "us_per_look" is wall time per look and decision (the game frame between
// looks is not counted), "allocs_per_look" the heap allocations in them
// (zero once the lists have grown), "marks" and "buttons" what the last look
// read.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/game_runtime.h"
#include "app/novice.h"
#include "app/novice_player.h"
#include "bench/alloc_count.h"
#include "platform/core/log.h"
#include "platform/ui/font.h"

namespace prowl::bench {
namespace {

void BM_NoviceLook(benchmark::State& state) {
  Log::setEcho(false);
  ProjectSettings project;
  std::vector<SceneError> errors;
  if (!loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", project, errors)) {
    state.SkipWithError("cannot read the project");
    return;
  }
  Font font;
  std::string error;
  if (!font.load(PROWL_FONT_FILE, 16, error, PROWL_ICON_FONT_FILE)) {
    state.SkipWithError(error.c_str());
    return;
  }
  app::registerRuntimeClasses();
  app::GameRuntime runtime(project, {});
  if (!runtime.start("Level32", errors)) {
    state.SkipWithError("cannot start Level32");
    return;
  }
  Engine& engine = runtime.engine();
  app::NoviceEyes eyes(font);
  app::Novice mind(1, app::Novice::kAimNoise);
  app::ScreenView view;
  double time = 0;
  // Panels fade in and the lists grow to their size over the first frames.
  for (int i = 0; i < 120; ++i) {
    engine.frame(1.0 / 60);
    eyes.look(engine, time += 1.0 / 60, view);
    benchmark::DoNotOptimize(mind.decide(view));
  }
  std::size_t looks = 0, allocs = 0;
  double seconds = 0;
  for (auto _ : state) {
    engine.frame(1.0 / 60);
    const std::size_t before = allocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    eyes.look(engine, time += 1.0 / 60, view);
    benchmark::DoNotOptimize(mind.decide(view));
    const auto t1 = std::chrono::steady_clock::now();
    allocs += allocationCount() - before;
    seconds += std::chrono::duration<double>(t1 - t0).count();
    ++looks;
  }
  const auto n = static_cast<double>(looks);
  state.counters["us_per_look"] = 1e6 * seconds / n;
  state.counters["allocs_per_look"] = static_cast<double>(allocs) / n;
  state.counters["marks"] = static_cast<double>(view.marks.size());
  state.counters["buttons"] = static_cast<double>(view.buttons.size());
}
BENCHMARK(BM_NoviceLook)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace prowl::bench
