// Inside the scene-file loader: reading files into checked descriptions and
// a plan (scene_plan.h); scene_assembler.h builds a Scene from the plan.
//
// Reading happens in three passes, all before any object exists: each file
// (the scene, and every prefab it uses, once) is read into a description;
// the descriptions are expanded into a plan with one entry per object to
// build, prefab instances copied out and their overrides applied; then every
// reference in the plan is looked up. Only a plan without faults is built, so
// a bad file never produces half a scene.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <yaml-cpp/mark.h>

#include "platform/core/class_registry.h"
#include "platform/core/project.h"
#include "platform/core/scene.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_plan.h"
#include "platform/scene/yaml_read.h"

namespace prowl::scene_read {

enum class FileKind { Scene, Prefab, Either };

class SceneReader {
 public:
  explicit SceneReader(const ProjectSettings& project) : project_(project) {}
  SceneReader(const SceneReader&) = delete;
  SceneReader& operator=(const SceneReader&) = delete;

  // Reads, expands and checks a file and the prefabs it uses. `sceneName`,
  // when not empty, must match the file's own "scene:" key if it has one.
  // False when anything is wrong.
  bool read(const std::string& path, FileKind kind, const std::string& sceneName);
  // Also looks at the files that asset fields name (without reading them):
  // one that is there must be a regular file within its kind's cap. For
  // validate; a load leaves that to the loaders, where a refused file is a
  // missing one.
  void checkAssetFiles() { checkAssetFiles_ = true; }
  // Every fault, by file (in the order the files were opened), then position.
  [[nodiscard]] std::vector<SceneError> errors() const;
  [[nodiscard]] Plan& plan() { return plan_; }
  // The file's "scene:" name, empty when it has none.
  [[nodiscard]] const std::string& declaredName() const { return declaredName_; }

 private:
  struct Ctx {
    yaml_read::FileErrors* errors;
    bool prefab;  // paths start at the prefab root, where "" and "." name the root
  };

  void readScene(yaml_read::Node root, Ctx ctx, const std::string& sceneName);
  void readPrefabRoot(yaml_read::Node root, Ctx ctx, ObjectDesc& out);
  void readEntry(yaml_read::Node node, Ctx ctx, ObjectDesc& out);
  void readObject(yaml_read::Node node, Ctx ctx, ObjectDesc& out);
  void readInstance(yaml_read::Node node, Ctx ctx, ObjectDesc& out);
  void readComponent(yaml_read::Node node, Ctx ctx, ComponentDesc& out);
  void readOverrides(yaml_read::Node key, yaml_read::Node map, Ctx ctx, ObjectDesc& out);
  bool readValue(const FieldInfo& field, yaml_read::Node key, yaml_read::Node value, Ctx ctx, ValueDesc& out);
  bool readBinding(yaml_read::Node node, Ctx ctx, const std::string& label, BindingDesc& out);
  std::optional<RefPath> readRef(yaml_read::Node key, yaml_read::Node value, Ctx ctx,
                                 const std::string& label);
  void checkContentPath(const FieldInfo& field, const std::string& written, const YAML::Mark& at,
                        yaml_read::FileErrors& errors, const std::string& label);
  const PrefabFile* usePrefab(std::string_view written, const YAML::Mark& at, Ctx ctx);
  yaml_read::FileErrors& openFile(const std::string& path);

  // `tops` are expanded in order after `total` objects already there.
  bool withinObjectLimit(const std::vector<const ObjectDesc*>& tops, std::size_t total);
  PlanObject& addObject(PlanObject* parent);
  PlanObject& expandEntry(const ObjectDesc& desc, PlanObject* parent, PlanObject* scope);
  void expandObject(PlanObject& out, const ObjectDesc& desc, PlanObject* scope);
  void applyOverride(PlanObject& instanceRoot, const OverrideDesc& o, const ObjectDesc& instance,
                     PlanObject* scope);
  void resolveReferences();
  PlanObject* lookup(const RefPath& path, PlanObject* scope, const ValueDesc& value);
  std::pair<PlanObject*, std::size_t> findChild(const std::vector<PlanObject*>& level, std::string_view name);
  bool carries(PlanObject& object, const RefType& type, const RefPath& path, const ValueDesc& value);
  bool fits(const ComponentClass& cls, const RefType& type);

  const ProjectSettings& project_;
  bool checkAssetFiles_ = false;
  std::vector<SceneError> errors_;
  std::deque<yaml_read::FileErrors> files_;
  std::map<std::string, std::unique_ptr<PrefabFile>> prefabs_;     // by resolved path
  std::map<std::string, std::string, std::less<>> resolvedPaths_;  // by path as written
  std::vector<std::pair<std::string, std::string>> opening_;       // resolved, written: for cycles
  std::vector<ObjectDesc> sceneObjects_;
  std::optional<ObjectDesc> prefabOnly_;  // a prefab file read on its own
  std::string declaredName_;
  Plan plan_;
  std::map<std::pair<const ComponentClass*, std::type_index>, bool> fits_;
  // For lookups: a long list of siblings (Plan::roots or a PlanObject's
  // children), by name, to the first of that name and how many there are.
  std::unordered_map<const std::vector<PlanObject*>*,
                     std::unordered_map<std::string_view, std::pair<PlanObject*, std::size_t>>>
      childIndex_;
  std::vector<yaml_read::Entry> componentEntries_;  // readComponent's, kept for its capacity
};

}  // namespace prowl::scene_read
