// Fuzz target: bytes as a scene, prefab or project file. The shipped
// project's classes are registered and its content folder is the root that
// prefab paths resolve against, so a mutated level reaches the real prefabs
// and the real component fields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/classes.h"
#include "fuzz/fuzz_scratch.h"
#include "platform/core/log.h"
#include "platform/scene/scene_file.h"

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prowl::Log::setEcho(false);
  prowl::app::registerAppClasses();
  shippedProject();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = prowl::fuzz::scratch().write("Fuzzed.yaml", data, size).string();
  const prowl::ProjectSettings& project = shippedProject();

  std::vector<prowl::SceneError> errors;
  auto scene = prowl::loadSceneFile(file, "Fuzzed", -1, project, errors);
  for (const prowl::SceneError& e : errors) (void)e.text();
  errors = prowl::validateSceneFile(file, project);
  for (const prowl::SceneError& e : errors) (void)e.text();

  // The same bytes as a project file, whose scene paths resolve beside it.
  prowl::ProjectSettings other;
  errors.clear();
  prowl::loadProject(file, other, errors);
  for (const prowl::SceneError& e : errors) (void)e.text();

  prowl::Log::clear();
  return 0;
}
