/*
 * Turns a scene file into a detached Scene, either in one call or spread over frames, and checks
 * files without building. Each route has a SceneReader read and check the file into a plan; the
 * two loading routes then hand that plan to a SceneAssembler, which creates the objects before
 * setting their fields. The assembler keeps a reference to the plan, so the reader must outlive
 * it.
 */
#include "platform/scene/scene_file.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "platform/core/engine.h"
#include "platform/core/load_handle.h"
#include "platform/core/log.h"
#include "platform/scene/scene_assembler.h"
#include "platform/scene/scene_reader.h"

namespace prowl {
namespace {

using scene_read::FileKind;
using scene_read::SceneAssembler;
using scene_read::SceneReader;

constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

// An explicit name wins, then the one declared in the file, then the file's stem:
// "levels/cave.yaml" gives "cave".
std::string sceneNameFor(const std::string& requested, const SceneReader& reader, const std::string& path) {
  if (!requested.empty()) return requested;
  if (!reader.declaredName().empty()) return reader.declaredName();
  return std::filesystem::path(path).stem().string();
}

// The asynchronous load: one stage per frame at most, each bounded by the
// project's objects-per-frame, so a level of any size keeps frames short and
// every run of the same file takes the same frames.
class SceneFileLoad final : public LoadWork {
 public:
  SceneFileLoad(const ProjectSettings& project, LoadHandle& handle, std::string file)
      : LoadWork(handle), project_(project), file_(std::move(file)) {}

 protected:
  void advance(Engine&) override {
    switch (stage_) {
      case Stage::Read:
        read();
        return;
      case Stage::Build:
        // The new stage starts with the next call, so even a scene with no objects passes through
        // all three stages.
        if (assembler_->build(budget())) stage_ = Stage::Resolve;
        // build() tells only whether it is done, so the share is worked out here: with 250 objects
        // and a budget of 100 the steps are 100, 100 and 50.
        step(std::min(budget(), assembler_->objectCount() - built_), built_);
        return;
      case Stage::Resolve: {
        bool done = assembler_->resolve(budget());
        step(std::min(budget(), assembler_->objectCount() - resolved_), resolved_);
        if (done) {
          finish(assembler_->take());
          // The assembler goes first, since it refers to the reader's plan.
          assembler_.reset();
          reader_.reset();
        }
        return;
      }
    }
  }

 private:
  enum class Stage { Read, Build, Resolve };

  [[nodiscard]] std::size_t budget() const {
    // A setting of zero or less counts as 1; otherwise the load would never advance.
    return static_cast<std::size_t>(std::max(1, project_.loadObjectsPerFrame));
  }

  void read() {
    reader_ = std::make_unique<SceneReader>(project_);
    if (!reader_->read(file_, FileKind::Scene, sceneName())) {
      const std::vector<SceneError> errors = reader_->errors();
      for (const SceneError& e : errors) Log::error(e.text());
      Log::error("scene \"" + sceneName() + "\" was not loaded: " + std::to_string(errors.size()) +
                 (errors.size() == 1 ? " error" : " errors") + " in " + file_);
      // The errors are logged before the reader that collected them is released.
      reader_.reset();
      fail();
      return;
    }
    auto scene = std::make_unique<Scene>(sceneName(), buildIndex());
    scene->setFile(file_);
    assembler_ = std::make_unique<SceneAssembler>(reader_->plan(), std::move(scene));
    // Reading, building each object, setting each object's fields, and the
    // switch: progress reaches 1 only at finish().
    total_ = 2 + 2 * assembler_->objectCount();
    done_ = 1;
    setProgress(static_cast<float>(done_) / static_cast<float>(total_));
    stage_ = Stage::Build;
  }

  void step(std::size_t count, std::size_t& counter) {
    counter += count;
    done_ += count;
    setProgress(static_cast<float>(done_) / static_cast<float>(total_));
  }

  // Held by value, so the load keeps the settings it started with across frames.
  ProjectSettings project_;
  std::string file_;
  Stage stage_ = Stage::Read;
  // Declared before the assembler so that it is destroyed after it, also when a load is dropped
  // halfway.
  std::unique_ptr<SceneReader> reader_;
  std::unique_ptr<SceneAssembler> assembler_;
  std::size_t total_ = 1, done_ = 0, built_ = 0, resolved_ = 0;
};

}  // namespace

std::string SceneError::text() const {
  std::string s = file;
  if (line > 0) s += ':' + std::to_string(line) + ':' + std::to_string(column);
  s += ": ";
  // Only the first dot splits class from field: "Spinner.speed" reads as field "speed" of Spinner.
  // A key without a dot is quoted alone.
  if (std::size_t dot = field.find('.'); dot != std::string::npos) {
    s += "field \"" + field.substr(dot + 1) + "\" of " + field.substr(0, dot) + ": ";
  } else if (!field.empty()) {
    s += '"' + field + "\": ";
  }
  return s + message;
}

std::unique_ptr<Scene> loadSceneFile(const std::string& path, const std::string& sceneName, int buildIndex,
                                     const ProjectSettings& project, std::vector<SceneError>& errors) {
  SceneReader reader(project);
  if (!reader.read(path, FileKind::Scene, sceneName)) {
    errors = reader.errors();
    return nullptr;
  }
  auto scene = std::make_unique<Scene>(sceneNameFor(sceneName, reader, path), buildIndex);
  scene->setFile(path);
  SceneAssembler assembler(reader.plan(), std::move(scene));
  // With no limit on the share, one call completes each pass. All objects must exist before fields
  // are set, because a reference may point to one later in the file.
  assembler.build(kAll);
  assembler.resolve(kAll);
  errors.clear();
  return assembler.take();
}

std::vector<SceneError> validateSceneFile(const std::string& path, const ProjectSettings& project) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The same path needs no look at the disk; a file elsewhere (a link, a
  // path written another way) is compared by what it is.
  const fs::path written = fs::path(path).lexically_normal();
  const bool onDisk = fs::exists(path, ec);
  // The error-code overloads turn a failed disk lookup into "not the same" instead of an
  // exception.
  auto same = [&](const std::string& file) {
    const std::string resolved = project.resolve(file);
    return fs::path(resolved).lexically_normal() == written || (onDisk && fs::equivalent(resolved, path, ec));
  };
  std::string name;
  for (const auto* list : {&project.buildOrder, &project.extraScenes})
    for (const SceneEntry& e : *list)
      if (name.empty() && same(e.file)) name = e.name;
  SceneReader reader(project);
  reader.checkAssetFiles();
  // The result can be ignored because errors() carries every fault, and is empty for a good file.
  reader.read(path, FileKind::Either, name);
  return reader.errors();
}

// Nothing is read here; the file is first opened when the load is advanced.
std::unique_ptr<LoadWork> startSceneFileLoad(Engine& engine, LoadHandle& handle, const std::string& file) {
  return std::make_unique<SceneFileLoad>(engine.project(), handle, file);
}

}  // namespace prowl
