// prowl_navbake: makes one level's navigation mesh while the game is built,
// so an installed game finds it in its data folder and never builds it on a
// player's machine (see shippedNavMeshFolder()).
//
//   prowl_navbake PROJECT SCENE OUT
//
// The level is loaded and activated exactly as the game does it, with an
// empty cache folder of its own and no shipped meshes, so the mesh is the
// one the game would build, under the key the game will look for.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "app/command_support.h"
#include "app/game_runtime.h"
#include "platform/core/file_writer.h"
#include "platform/core/log.h"
#include "platform/nav/navigation.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace prowl;
  if (argc != 4) {
    std::cerr << "usage: prowl_navbake PROJECT SCENE OUT\n";
    return 2;
  }
  const std::string scene = argv[2];
  const fs::path out = argv[3];
  app::registerRuntimeClasses();
  ProjectSettings project;
  if (!app::loadProjectFor("navbake", argv[1], project, std::cerr)) return 2;

  std::error_code ec;
  const fs::path cache = fs::temp_directory_path(ec) / ("prowl-navbake-" + std::to_string(::getpid()));
  fs::remove_all(cache, ec);
  fs::create_directories(cache, ec);
  struct Cleanup {
    fs::path folder;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  } cleanup{cache};

  Log::setEcho(true);
  std::string bytes;
  {
    app::RuntimeOptions options;
    options.navMeshCache = cache.string();
    options.shippedNavMeshes.clear();
    app::GameRuntime runtime(project, std::move(options));
    std::vector<SceneError> errors;
    if (!runtime.start(scene, errors)) {
      for (const SceneError& e : errors) std::cerr << e.text() << "\n";
      std::cerr << "prowl_navbake: scene \"" << scene << "\" did not load\n";
      return 2;
    }
    const NavigationSystem& nav = runtime.navigation();
    if (nav.meshSource() != NavigationSystem::MeshSource::Built || nav.cacheFile().empty()) {
      std::cerr << "prowl_navbake: scene \"" << scene << "\" got no navigation mesh\n";
      return 1;
    }
    std::ifstream in(nav.cacheFile(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      std::cerr << "prowl_navbake: cannot read back " << nav.cacheFile() << "\n";
      return 1;
    }
  }
  fs::create_directories(out.parent_path(), ec);
  std::string error;
  if (!writeWholeFile(out, bytes, error)) {
    std::cerr << "prowl_navbake: cannot write " << out.string() << ": " << error << "\n";
    return 1;
  }
  return 0;
}
