// Cost of drawing the heaviest level (the level file with the most objects)
// at 1280×720 in a hidden window: the scene renderer's draw plus glFinish,
// so the figure is the GPU's work too, not just the command submission.
//
// "ms_per_frame" is wall time per drawn frame; "allocs_per_frame" counts heap
// allocations inside the timed loop (zero once the meshes are made). One run
// per quality preset. Without a display the benchmark says so and stops.
// With PROWL_BENCH_FRAMES set to a folder, each preset's last frame is
// written there as a PNG, to look at what was measured. PROWL_BENCH_LEVEL
// names another level to draw instead.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/game_runtime.h"
#include "bench/alloc_count.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/render/follow_camera.h"
#include "platform/render/gl/gl.h"
#include "platform/render/gl/scene_renderer.h"
#include "platform/render/light.h"
#include "platform/render/screen_capture.h"
#include "platform/window/gl_window.h"

namespace prowl::bench {
namespace {

// The level with the most objects in its file.
std::string heaviestLevel(const ProjectSettings& project) {
  std::string best;
  std::size_t bestObjects = 0;
  for (const auto& entry : project.buildOrder) {
    if (entry.name.rfind("Level", 0) != 0) continue;
    std::vector<SceneError> errors;
    auto scene = loadSceneFile(project.resolve(entry.file), entry.name, -1, project, errors);
    if (scene && scene->objectCount() > bestObjects) {
      bestObjects = scene->objectCount();
      best = entry.name;
    }
  }
  return best;
}

void BM_DrawHeaviestLevel(benchmark::State& state) {
  if (const std::string why = GlWindow::displayProblem(); !why.empty()) {
    state.SkipWithError(("no display: " + why).c_str());
    return;
  }
  Log::setEcho(false);
  ProjectSettings project;
  std::vector<SceneError> errors;
  if (!loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", project, errors)) {
    state.SkipWithError("cannot read the project");
    return;
  }
  app::registerRuntimeClasses();
  static const std::string level = std::getenv("PROWL_BENCH_LEVEL")
                                       ? std::string(std::getenv("PROWL_BENCH_LEVEL"))
                                       : heaviestLevel(project);
  const app::RuntimeOptions runtimeOptions;
  app::GameRuntime runtime(project, runtimeOptions);
  if (!runtime.start(level, errors)) {
    state.SkipWithError(("cannot start " + level).c_str());
    return;
  }
  Engine& engine = runtime.engine();
  // A level without the world prefab still gets the player's view.
  if (!engine.scene().findPath("World/Main Camera")) {
    SceneObject& cam = engine.scene().create("Bench Camera");
    cam.add<Camera>();
    cam.add<FollowCamera>();
  }
  engine.quality().select(static_cast<int>(state.range(0)), true);
  engine.frame(1.0 / 60);

  WindowOptions options;
  options.hidden = true;
  options.vsync = false;
  GlWindow window;
  std::string error;
  if (!window.open(options, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  gl::OffscreenTarget frame;
  if (!frame.resize(1280, 720, 0, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  SceneRenderer renderer;
  const auto drawOnce = [&] {
    frame.bind();
    renderer.draw(engine, 1280, 720);
    glFinish();
  };
  // Meshes and shaders are made on the first frame; the driver may compile
  // variants of its own on the next few.
  for (int i = 0; i < 5; ++i) drawOnce();
  if (!renderer.error().empty()) {
    state.SkipWithError(renderer.error().c_str());
    return;
  }
  std::size_t frames = 0;
  double seconds = 0;
  const std::size_t allocsBefore = allocationCount();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    drawOnce();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++frames;
  }
  const std::size_t allocs = allocationCount() - allocsBefore;
  state.SetLabel(level + " " + engine.quality().currentName() + ", " + gl::describeContext());
  state.counters["ms_per_frame"] = 1000 * seconds / static_cast<double>(frames);
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.counters["objects_drawn"] = renderer.lastFrame().objectsDrawn;
  state.counters["far_bodies"] = renderer.lastFrame().farBodies;
  state.counters["triangles"] = static_cast<double>(renderer.lastFrame().triangles);
  if (const char* folder = std::getenv("PROWL_BENCH_FRAMES")) {
    FrameImage image;
    frame.read(image);
    const std::vector<std::uint8_t> png = encodePng(image.width, image.height, image.rgba);
    std::ofstream(std::filesystem::path(folder) / (level + "_" + engine.quality().currentName() + ".png"),
                  std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
}
BENCHMARK(BM_DrawHeaviestLevel)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace prowl::bench
