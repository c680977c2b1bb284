// Cost of loading a 1,000-object scene file, read in one go and through the
// frame-by-frame asynchronous path up to the scene switch.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/class_registry.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/scene_file.h"

namespace prowl::bench {
namespace {

constexpr int kDens = 250;
constexpr int kWolvesPerDen = 3;  // 250 dens + 750 wolves = 1,000 objects
constexpr const char* kSceneName = "BenchWoods";

class BenchMover : public Component {
 public:
  float speed = 1;
  Vec3 heading;
  std::string label;
  Ref<SceneObject> target;
  static void describe(ClassBuilder<BenchMover>& c) {
    c.field("speed", &BenchMover::speed)
        .field("heading", &BenchMover::heading)
        .field("label", &BenchMover::label)
        .field("target", &BenchMover::target);
  }
};

class BenchPack : public Component {
 public:
  int size = 0;
  bool alert = false;
  Ref<SceneObject> home;
  std::vector<Ref<SceneObject>> route;
  static void describe(ClassBuilder<BenchPack>& c) {
    c.field("size", &BenchPack::size)
        .field("alert", &BenchPack::alert)
        .field("home", &BenchPack::home)
        .field("route", &BenchPack::route);
  }
};

std::string den(int i) { return "Den" + std::to_string(i); }
std::string wolf(int i, int j) { return den(i) + "/Wolf" + std::to_string(j); }

void writeComponents(std::ofstream& out, const std::string& indent, int i, int j) {
  const int next = (i + 1) % kDens;
  out << indent << "- type: BenchMover\n"
      << indent << "  speed: " << 1.5 + j << "\n"
      << indent << "  heading: [0, " << j * 30 << ", 1]\n"
      << indent << "  label: \"wolf " << i << "-" << j << "\"\n"
      << indent << "  target: " << wolf(next, j % kWolvesPerDen) << "\n"
      << indent << "- type: BenchPack\n"
      << indent << "  size: " << kWolvesPerDen << "\n"
      << indent << "  alert: " << (j % 2 ? "true" : "false") << "\n"
      << indent << "  home: " << den(i) << "\n"
      << indent << "  route: [" << den(next) << ", " << wolf(next, 0) << "]\n";
}

// The scene file, written once per process.
const std::string& sceneFile() {
  static const std::string path = [] {
    auto file = std::filesystem::temp_directory_path() / "prowl_bench_1000_objects.yaml";
    std::ofstream out(file, std::ios::trunc);
    out << "scene: " << kSceneName << "\nobjects:\n";
    for (int i = 0; i < kDens; ++i) {
      out << "  - name: " << den(i) << "\n"
          << "    position: [" << i % 50 << ", 0, " << i / 50 << "]\n"
          << "    rotation: [0, " << (i * 7) % 360 << ", 0]\n"
          << "    components:\n";
      writeComponents(out, "      ", i, 0);
      out << "    children:\n";
      for (int j = 0; j < kWolvesPerDen; ++j) {
        out << "      - name: Wolf" << j << "\n"
            << "        position: [" << j << ", 0, 1]\n"
            << "        components:\n";
        writeComponents(out, "          ", i, j);
      }
    }
    return file.string();
  }();
  return path;
}

void setUp() {
  Log::setEcho(false);
  ClassRegistry::add<BenchMover>("BenchMover");
  ClassRegistry::add<BenchPack>("BenchPack");
}

void BM_LoadSceneFile(benchmark::State& state) {
  setUp();
  const std::string& file = sceneFile();
  ProjectSettings project;
  std::vector<SceneError> errors;
  std::size_t objects = 0;
  for (auto _ : state) {
    std::unique_ptr<Scene> scene = loadSceneFile(file, kSceneName, -1, project, errors);
    if (!scene) {
      state.SkipWithError(errors.empty() ? "load failed" : errors.front().text().c_str());
      return;
    }
    objects = scene->objectCount();
  }
  state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_LoadSceneFile)->Unit(benchmark::kMillisecond);

// From loadScene to the end of the frame that switches to the loaded scene
// (which drops the previous copy and runs every creation hook).
void BM_LoadSceneAsync(benchmark::State& state) {
  setUp();
  ProjectSettings project;
  project.extraScenes.push_back({kSceneName, sceneFile()});
  Engine engine(project);
  int frames = 0;
  double longestFrameMs = 0;
  for (auto _ : state) {
    std::shared_ptr<LoadHandle> load = engine.loadScene(kSceneName);
    frames = 0;
    while (engine.loading()) {
      const auto t0 = std::chrono::steady_clock::now();
      engine.frame(1.0 / 60);
      const auto t1 = std::chrono::steady_clock::now();
      longestFrameMs = std::max(longestFrameMs, std::chrono::duration<double, std::milli>(t1 - t0).count());
      ++frames;
    }
    if (load->failed() || engine.scene().name() != kSceneName) {
      state.SkipWithError("the asynchronous load did not complete");
      return;
    }
  }
  state.counters["objects"] = static_cast<double>(engine.scene().objectCount());
  state.counters["frames"] = frames;
  state.counters["longest_frame_ms"] = longestFrameMs;
  Log::clear();
}
BENCHMARK(BM_LoadSceneAsync)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace prowl::bench
