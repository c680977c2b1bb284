// Cost of loading 1,000-object scene files, read in one go and through the
// frame-by-frame asynchronous path up to the scene switch. Two files: a heavy
// one where every object carries two components with four fields each, and a
// level as a designer writes one (props with a transform and a collider, and
// a few dozen prefab instances with overrides).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/class_registry.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/scene_file.h"

namespace prowl::bench {
namespace {

// A den's number also gives its place in a grid 50 wide: den 120 stands at x 20, z 2.
constexpr int kDens = 250;
constexpr int kWolvesPerDen = 3;  // 250 dens + 750 wolves = 1,000 objects

// The level: 10 areas, each with 4 three-object trees (prefab instances) and
// 86 props, 10 + 120 + 860 + 10 scattered rocks = 1,000 objects.
constexpr int kAreas = 10;
// A tree counts three times in the total, once for the instance's root and once each for Trunk and
// Canopy. Changing one of these four numbers changes the size of the level, and the "objects"
// counter of a run shows what was really built.
constexpr int kTreesPerArea = 4;
constexpr int kPropsPerArea = 86;
constexpr int kRocks = 10;

// One field each of four kinds (number, vector, string, object reference), so loading one
// component takes four different conversions.
class BenchMover : public Component {
 public:
  float speed = 1;
  Vec3 heading;
  std::string label;
  Ref<SceneObject> target;
  // The strings are the keys that writeComponents prints, so a renamed field has to change in both
  // places.
  static void describe(ClassBuilder<BenchMover>& c) {
    c.field("speed", &BenchMover::speed)
        .field("heading", &BenchMover::heading)
        .field("label", &BenchMover::label)
        .field("target", &BenchMover::target);
  }
};

// Adds the kinds BenchMover lacks: a whole number, a flag and a list of references.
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

// The only component type in the level file and its prefab. The files write "solid" only where it
// differs from the default here, or where an override turns it back on.
class BenchCollider : public Component {
 public:
  Vec3 size = Vec3::one();
  bool solid = true;
  static void describe(ClassBuilder<BenchCollider>& c) {
    c.field("size", &BenchCollider::size).field("solid", &BenchCollider::solid);
  }
};

// Serves both as the object's name and as the start of reference paths, so the two cannot drift
// apart.
std::string den(int i) { return "Den" + std::to_string(i); }
// A path from the scene's root, such as Den4/Wolf2. heavyScene prints the last part itself as the
// child's name, so both spellings must agree.
std::string wolf(int i, int j) { return den(i) + "/Wolf" + std::to_string(j); }

// The indent is the column of the list dash, and fields go two spaces further in to belong to the
// same item. Callers pass an indent two deeper than their own "components:" key: 6 for a den, 10
// for a wolf.
void writeComponents(std::ofstream& out, const std::string& indent, int i, int j) {
  // Wraps round, so den 249 refers to den 0 and every path names an object that exists. For all
  // other dens the target and route lie further down the file, so they name objects the reader has
  // not reached yet.
  const int next = (i + 1) % kDens;
  // For i = 4, j = 2 this gives speed 3.5, heading [0, 60, 1], target Den5/Wolf2 and alert false.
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

struct BenchScene {
  // Has to match the "scene:" line of the file: the asynchronous benchmark compares it with the
  // name of the active scene to tell that the switch took place.
  std::string name;
  std::string file;
  std::string contentRoot;  // what prefab paths are relative to
};

// The heavy file, written once per process.
const BenchScene& heavyScene() {
  // The static local runs the lambda on the first call only; later calls get the same paths
  // without touching the disk.
  static const BenchScene scene = [] {
    auto file = std::filesystem::temp_directory_path() / "prowl_bench_1000_objects.yaml";
    std::ofstream out(file, std::ios::trunc);
    out << "scene: BenchWoods\nobjects:\n";
    for (int i = 0; i < kDens; ++i) {
      out << "  - name: " << den(i) << "\n"
          << "    position: [" << i % 50 << ", 0, " << i / 50 << "]\n"
          << "    rotation: [0, " << (i * 7) % 360 << ", 0]\n"
          << "    components:\n";
      // A den passes j = 0, so it carries the same values as its own Wolf0.
      writeComponents(out, "      ", i, 0);
      out << "    children:\n";
      for (int j = 0; j < kWolvesPerDen; ++j) {
        out << "      - name: Wolf" << j << "\n"
            << "        position: [" << j << ", 0, 1]\n"
            << "        components:\n";
        writeComponents(out, "          ", i, j);
      }
    }
    // The stream's destructor flushes and closes the file as the lambda returns, before a caller
    // can get hold of the path.
    return BenchScene{"BenchWoods", file.string(), file.parent_path().string()};
  }();
  return scene;
}

// Decimals as a designer's tools write them, not all whole numbers.
std::string coord(int i, int scale) {
  // The product is a whole number and only then divided by 4.0, so results fall on quarters:
  // coord(14, 3) is 42 / 4.0, printed as 10.5. A stream drops trailing zeros, which std::to_string
  // would keep.
  std::ostringstream s;
  s << i * scale / 4.0;
  return s.str();
}

// The level file and its prefab, written once per process.
const BenchScene& levelScene() {
  static const BenchScene scene = [] {
    const auto root = std::filesystem::temp_directory_path();
    // Opening an output file does not create its folder, so this comes first.
    std::filesystem::create_directories(root / "prowl_bench_prefabs");
    {
      // The braces around this stream close the prefab before the level that refers to it is
      // written.
      std::ofstream tree(root / "prowl_bench_prefabs" / "Tree.yaml", std::ios::trunc);
      tree << "prefab:\n"
           << "  name: Tree\n"
           << "  tag: tree\n"
           << "  components:\n"
           << "    - type: BenchCollider\n"
           << "      size: [1, 6, 1]\n"
           << "  children:\n"
           << "    - name: Trunk\n"
           << "      position: [0, 2, 0]\n"
           << "      components:\n"
           << "        - type: BenchCollider\n"
           << "          size: [0.5, 4, 0.5]\n"
           << "    - name: Canopy\n"
           << "      position: [0, 5, 0]\n"
           << "      components:\n"
           << "        - type: BenchCollider\n"
           << "          size: [3, 2, 3]\n"
           << "          solid: false\n";
    }
    const char* kinds[] = {"Rock", "Bush", "Log", "Fence", "Crate", "Stump"};
    auto file = root / "prowl_bench_1000_level.yaml";
    std::ofstream out(file, std::ios::trunc);
    out << "scene: BenchLevel\nobjects:\n";
    for (int a = 0; a < kAreas; ++a) {
      out << "  # Area " << a << "\n"
          << "  - name: Area" << a << "\n"
          << "    position: [" << a * 100 << ", 0, 0]\n"
          << "    children:\n";
      for (int t = 0; t < kTreesPerArea; ++t) {
        // The prefab path is relative to the content root returned below. For area 1, tree 2 the
        // position is [20.25, 0, 18.75] and the rotation 105 degrees.
        out << "      - prefab: prowl_bench_prefabs/Tree.yaml\n"
            << "        name: Tree" << t << "\n"
            << "        position: [" << coord(t * 13 + a, 3) << ", 0, " << coord(t * 7 + 1, 5) << "]\n"
            << "        rotation: [0, " << (t * 47 + a * 11) % 360 << ", 0]\n";
        // Trees 0 and 2 of each area, 20 in all, carry overrides. The first key reaches the
        // collider on the instance's root, the second the one on its Canopy child, which the
        // prefab writes as not solid.
        if (t % 2 == 0)
          out << "        overrides:\n"
              << "          BenchCollider.size: [1.5, " << 5 + t << ", 1.5]\n"
              << "          Canopy:BenchCollider.solid: true\n";
      }
      for (int p = 0; p < kPropsPerArea; ++p) {
        // Numbers the props across all areas, 0 to 859. As 37 and 41 share no factor, the pair of
        // remainders repeats only after 1,517 props, so no two get the same local position. Prop
        // 400 has remainders 30 and 31, giving x 52.5 and z 69.75.
        const int n = a * kPropsPerArea + p;
        // The kinds repeat every six props, but the number after them keeps names unique within an
        // area: Rock0, Bush1, then Rock6.
        out << "      - name: " << kinds[p % 6] << p << "\n"
            << "        position: [" << coord(n % 37, 7) << ", " << (p % 5 == 0 ? "0.5" : "0") << ", "
            << coord(n % 41, 9) << "]\n"
            << "        rotation: [0, " << (n * 29) % 360 << ", 0]\n"
            << "        components:\n"
            << "          - type: BenchCollider\n"
            << "            size: [" << 1 + p % 3 << ", 1, " << coord(p % 8 + 2, 1) << "]\n";
        // Continues the collider's entry just written, so the indent must match its "size" line.
        // It applies to 29 of the 86 props.
        if (p % 3 == 0) out << "            solid: false\n";
      }
    }
    for (int r = 0; r < kRocks; ++r)
      out << "  - name: Boulder" << r << "\n"
          << "    position: [" << coord(r * 31, 11) << ", 0, " << coord(r * 17, 13) << "]\n"
          << "    rotation: [0, " << (r * 61) % 360 << ", 0]\n"
          << "    scale: [2, 2, 2]\n"
          << "    components:\n"
          << "      - type: BenchCollider\n"
          << "        size: [3, 2, 3]\n";
    return BenchScene{"BenchLevel", file.string(), root.string()};
  }();
  return scene;
}

// The benchmark library may call a benchmark function several times while it settles on an
// iteration count, so these registrations are repeated with the same names.
void setUp() {
  Log::setEcho(false);
  ClassRegistry::add<BenchMover>("BenchMover");
  ClassRegistry::add<BenchPack>("BenchPack");
  ClassRegistry::add<BenchCollider>("BenchCollider");
}

// Takes a function rather than a scene, so a file is written only when a benchmark that needs it
// runs.
void BM_LoadSceneFile(benchmark::State& state, const BenchScene& (*which)()) {
  setUp();
  // Called ahead of the loop to keep writing the file out of the timing.
  const BenchScene& bench = which();
  ProjectSettings project;
  project.contentRoot = bench.contentRoot;
  std::vector<SceneError> errors;
  std::size_t objects = 0;
  // The scene is destroyed at the end of each pass, so the time covers tearing it down as well as
  // loading it.
  for (auto _ : state) {
    std::unique_ptr<Scene> scene = loadSceneFile(bench.file, bench.name, -1, project, errors);
    if (!scene) {
      state.SkipWithError(errors.empty() ? "load failed" : errors.front().text().c_str());
      return;
    }
    objects = scene->objectCount();
  }
  state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK_CAPTURE(BM_LoadSceneFile, heavy, heavyScene)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadSceneFile, level, levelScene)->Unit(benchmark::kMillisecond);

// From loadScene to the end of the frame that switches to the loaded scene
// (which drops the previous copy and runs every creation hook). The longest
// frame is the worst over every load of the run; on a shared machine the
// median over loads of each load's longest frame says more.
void BM_LoadSceneAsync(benchmark::State& state, const BenchScene& (*which)()) {
  setUp();
  const BenchScene& bench = which();
  ProjectSettings project;
  project.contentRoot = bench.contentRoot;
  // loadScene is given only a name, so the file is entered under that name before the engine is
  // made.
  project.extraScenes.push_back({bench.name, bench.file});
  Engine engine(project);
  int frames = 0;
  double longestFrameMs = 0;
  std::vector<double> longestPerLoad;
  for (auto _ : state) {
    std::shared_ptr<LoadHandle> load = engine.loadScene(bench.name);
    // Restarted for each load, so the "frames" counter describes the last load, while the longest
    // frame is kept over all of them.
    frames = 0;
    double longest = 0;
    while (engine.loading()) {
      const auto t0 = std::chrono::steady_clock::now();
      engine.frame(1.0 / 60);
      const auto t1 = std::chrono::steady_clock::now();
      longest = std::max(longest, std::chrono::duration<double, std::milli>(t1 - t0).count());
      ++frames;
    }
    longestFrameMs = std::max(longestFrameMs, longest);
    longestPerLoad.push_back(longest);
    // The end of loading does not by itself mean success, so both the handle and the active scene
    // are checked.
    if (load->failed() || engine.scene().name() != bench.name) {
      state.SkipWithError("the asynchronous load did not complete");
      return;
    }
  }
  std::sort(longestPerLoad.begin(), longestPerLoad.end());
  state.counters["objects"] = static_cast<double>(engine.scene().objectCount());
  state.counters["frames"] = frames;
  state.counters["longest_frame_ms"] = longestFrameMs;
  // Takes the upper middle value: with four loads, index 2, the third smallest. The test for empty
  // keeps the index inside the vector.
  state.counters["median_longest_frame_ms"] =
      longestPerLoad.empty() ? 0 : longestPerLoad[longestPerLoad.size() / 2];
  Log::clear();
}
BENCHMARK_CAPTURE(BM_LoadSceneAsync, heavy, heavyScene)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadSceneAsync, level, levelScene)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace prowl::bench
