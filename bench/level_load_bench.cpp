// A level's cold load: its scene file read, built and activated with an
// empty navigation mesh cache, as on a player's first run of it. With the
// meshes made at build time (second argument 1) the mesh is read from the
// data folder; without them (0) Recast builds it, as an edited level does.
//
// "ms_per_load" is wall time per load; "meshes_built" how many of the timed
// loads built a mesh (0 with the shipped meshes).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/data_paths.h"
#include "app/game_runtime.h"
#include "platform/core/log.h"
#include "platform/nav/navigation.h"

namespace prowl::bench {
namespace {

void BM_ColdLevelLoad(benchmark::State& state) {
  namespace fs = std::filesystem;
  Log::setEcho(false);
  ProjectSettings project;
  std::vector<SceneError> errors;
  if (!loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", project, errors)) {
    state.SkipWithError("cannot read the project");
    return;
  }
  char level[16];
  std::snprintf(level, sizeof level, "Level%02d", static_cast<int>(state.range(0)));
  const fs::path cache = fs::temp_directory_path() / ("prowl-bench-cold-" + std::to_string(::getpid()));
  app::registerRuntimeClasses();
  app::RuntimeOptions options;
  options.navMeshCache = cache.string();
  if (state.range(1) == 0) options.shippedNavMeshes.clear();
  app::GameRuntime runtime(project, std::move(options));
  const int builtBefore = runtime.navigation().buildCount();
  double seconds = 0;
  std::size_t loads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(cache);
    runtime.engine().activate(std::make_unique<Scene>(""));
    errors.clear();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    const bool started = runtime.start(level, errors);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++loads;
    if (!started || !runtime.navigation().hasMesh()) {
      state.SkipWithError("the level did not start with a navigation mesh");
      break;
    }
  }
  fs::remove_all(cache);
  state.counters["ms_per_load"] = 1e3 * seconds / static_cast<double>(loads);
  state.counters["meshes_built"] = runtime.navigation().buildCount() - builtBefore;
  state.SetLabel(level);
}
BENCHMARK(BM_ColdLevelLoad)
    ->ArgsProduct({benchmark::CreateDenseRange(1, 40, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace prowl::bench
