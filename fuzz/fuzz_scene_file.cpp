// Fuzz target: bytes as a scene, prefab or project file. The shipped
// project's classes are registered and its content folder is the root that
// prefab paths resolve against, so a mutated level reaches the real prefabs
// and the real component fields. Everything is read from memory: the
// shipped YAML files are held once at the start and the input is held under
// its own path, so an execution opens no file and makes no process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/classes.h"
#include "platform/core/file_read.h"
#include "platform/core/log.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/yaml_read.h"

namespace {

prowl::ProjectSettings& shippedProject() {
  static prowl::ProjectSettings project = [] {
    prowl::ProjectSettings p;
    std::vector<prowl::SceneError> errors;
    if (!prowl::loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", p, errors)) std::abort();
    return p;
  }();
  return project;
}

// Where the input is read from: beside the shipped scenes, under a name no
// shipped file has, so its prefab and scene paths resolve as a level's do.
const std::string& inputPath() {
  static const std::string path = std::string(PROWL_CONTENT_DIR) + "/scenes/Fuzzed.yaml";
  return path;
}

void holdShippedTexts() {
  namespace fs = std::filesystem;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(PROWL_CONTENT_DIR)) {
    if (!e.is_regular_file() || e.path().extension() != ".yaml") continue;
    std::string text, error;
    if (!prowl::readRegularFile(e.path().string(), prowl::kMaxTextFileBytes, text, error)) std::abort();
    prowl::yaml_read::holdText(e.path().string(), std::move(text));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prowl::Log::setEcho(false);
  prowl::app::registerAppClasses();
  shippedProject();
  holdShippedTexts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& file = inputPath();
  std::string text(reinterpret_cast<const char*>(data), size);
  // Each input is read one way only: a project file names its scenes in
  // "buildOrder", a prefab file starts at "prefab:", and the rest are scenes,
  // which loading reads, checks (as validate does) and builds.
  const bool project = text.find("buildOrder") != std::string::npos;
  const bool prefab = text.rfind("prefab:", 0) == 0 || text.find("\nprefab:") != std::string::npos;
  prowl::yaml_read::holdText(file, std::move(text));

  std::vector<prowl::SceneError> errors;
  if (project) {
    // Its scene paths resolve beside it.
    prowl::ProjectSettings other;
    prowl::loadProject(file, other, errors);
  } else if (prefab) {
    errors = prowl::validateSceneFile(file, shippedProject());
  } else {
    auto scene = prowl::loadSceneFile(file, "Fuzzed", -1, shippedProject(), errors);
  }
  for (const prowl::SceneError& e : errors) (void)e.text();

  prowl::Log::clear();
  return 0;
}
