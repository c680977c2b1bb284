// Cost of keeping the predator out of still scenery: mission 1's whole game
// frame while the predator runs into a tree trunk, slides round it and is
// put back in front of it, so nearly every step sweeps and meets something.
//
// "us_per_frame" is wall time per game frame; "allocs_per_frame" counts heap
// allocations in the timed loop (zero in steady state); "blocked_share" is
// the share of frames that ended with the body pressed against the trunk.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "app/game_runtime.h"
#include "bench/alloc_count.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/ui/button.h"

namespace prowl::bench {
namespace {

// Level01's Tree03: where it stands and how thick it is.
constexpr float kTrunkX = 3.78f, kTrunkZ = 8.11f, kTrunkRadius = 0.49f;

void BM_PredatorAgainstATree(benchmark::State& state) {
  Log::setEcho(false);
  ProjectSettings project;
  std::vector<SceneError> errors;
  if (!loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", project, errors)) {
    state.SkipWithError("cannot read the project");
    return;
  }
  app::registerRuntimeClasses();
  app::GameRuntime runtime(project, {});
  if (!runtime.start("Level01", errors)) {
    state.SkipWithError("cannot start Level01");
    return;
  }
  Engine& engine = runtime.engine();
  SceneObject* player = engine.scene().findPath("Player");
  Button* run = nullptr;
  if (SceneObject* b = engine.scene().findPath("Player/HUD/Buttons/Run")) run = b->find<Button>();
  if (!player || !run) {
    state.SkipWithError("no player or run button");
    return;
  }
  run->click();
  engine.input().joystick().set(0, 1);
  Transform& body = player->transform();
  const auto frame = [&] {
    const Vec3 p = body.position();
    // Past the trunk (or off elsewhere): back in front of it, a little to one side.
    if (p.z > kTrunkZ + 1 || std::hypot(p.x - kTrunkX, p.z - kTrunkZ) > 4) {
      body.setPosition({kTrunkX + 0.3f, p.y, kTrunkZ - 2.5f});
      body.setRotation(Quat::identity());
    }
    engine.frame(1.0 / 60);
  };
  for (int i = 0; i < 600; ++i) frame();
  std::size_t frames = 0, blocked = 0;
  double seconds = 0;
  const std::size_t allocsBefore = allocationCount();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    frame();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++frames;
    const Vec3 p = body.position();
    blocked += std::hypot(p.x - kTrunkX, p.z - kTrunkZ) - kTrunkRadius < 0.7f;
  }
  const std::size_t allocs = allocationCount() - allocsBefore;
  const auto n = static_cast<double>(frames);
  state.counters["us_per_frame"] = 1e6 * seconds / n;
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / n;
  state.counters["blocked_share"] = static_cast<double>(blocked) / n;
}
BENCHMARK(BM_PredatorAgainstATree)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace prowl::bench
