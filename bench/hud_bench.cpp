// Cost of the in-level HUD each frame: mission 32's (the tallest objective
// card, the most markers on the minimap) game frame plus building the UI's
// draw list at 1280×720 with the text and icon fonts, as the window does
// before it draws. No window is needed: the draw list is the HUD's work.
//
// "us_per_frame" is wall time per game frame and list, "us_per_list" the
// list's share; "allocs_per_frame" counts heap allocations in the timed loop
// and "allocs_per_list" those of building the list (zero in steady state);
// "quads" is the list's length.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/game_runtime.h"
#include "bench/alloc_count.h"
#include "platform/core/log.h"
#include "platform/ui/font.h"
#include "platform/ui/ui_drawing.h"

namespace prowl::bench {
namespace {

void BM_HudFrame(benchmark::State& state) {
  Log::setEcho(false);
  ProjectSettings project;
  std::vector<SceneError> errors;
  if (!loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", project, errors)) {
    state.SkipWithError("cannot read the project");
    return;
  }
  Font font;
  std::string error;
  if (!font.load(PROWL_FONT_FILE, 48, error, PROWL_ICON_FONT_FILE)) {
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
  UiDrawList list;
  // Panels fade in and the draw list grows to its size over the first frames.
  for (int i = 0; i < 120; ++i) {
    engine.frame(1.0 / 60);
    buildUiDrawList(engine, 1280, 720, font, list);
  }
  std::size_t frames = 0, listAllocs = 0;
  double seconds = 0, listSeconds = 0;
  const std::size_t allocsBefore = allocationCount();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    engine.frame(1.0 / 60);
    const auto t1 = std::chrono::steady_clock::now();
    const std::size_t before = allocationCount();
    buildUiDrawList(engine, 1280, 720, font, list);
    listAllocs += allocationCount() - before;
    const auto t2 = std::chrono::steady_clock::now();
    seconds += std::chrono::duration<double>(t2 - t0).count();
    listSeconds += std::chrono::duration<double>(t2 - t1).count();
    ++frames;
  }
  const std::size_t allocs = allocationCount() - allocsBefore;
  const auto n = static_cast<double>(frames);
  state.counters["us_per_frame"] = 1e6 * seconds / n;
  state.counters["us_per_list"] = 1e6 * listSeconds / n;
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / n;
  state.counters["allocs_per_list"] = static_cast<double>(listAllocs) / n;
  state.counters["quads"] = static_cast<double>(list.quads.size());
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace prowl::bench
