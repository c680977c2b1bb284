// Inside the scene-file loader: reading files into checked descriptions, and
// assembling a Scene from them in bounded shares.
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
#include "platform/scene/yaml_read.h"

namespace prowl::scene_read {

// A reference as written: object names from a scope root, which is the scene
// root in a scene file and the instance's root object in a prefab file.
struct RefPath {
  bool unset = true;
  std::string text;                // as written, for messages
  std::vector<std::string> names;  // empty (and set): the scope root itself
  YAML::Mark at;
};

struct BindingDesc {
  RefPath target;
  const ComponentClass* cls = nullptr;
  const MethodInfo* method = nullptr;
  MethodArg literal;
  RefPath argument;  // methods taking a reference
};

// A field value as written, already checked against the field's kind.
struct ValueDesc {
  yaml_read::FileErrors* source = nullptr;  // the file it was written in
  std::string label;                        // "Class.field", for messages
  FieldValue literal;                       // every kind without references
  std::vector<RefPath> refs;                // Ref (one entry) and RefList
  std::vector<BindingDesc> bindings;        // BindingList
};

struct FieldDesc {
  const FieldInfo* field = nullptr;
  ValueDesc value;
};

struct ComponentDesc {
  const ComponentClass* cls = nullptr;  // null: unknown class (already reported)
  bool enabled = true;
  std::vector<FieldDesc> fields;
};

struct PrefabFile;

struct OverrideDesc {
  YAML::Mark at;
  std::vector<std::string> path;  // object inside the instance; empty for its root
  std::string pathText;
  const ComponentClass* cls = nullptr;
  const FieldInfo* field = nullptr;  // null: the component's enabled switch
  bool enabled = true;
  ValueDesc value;
};

struct ObjectDesc {
  YAML::Mark at;
  yaml_read::FileErrors* source = nullptr;
  std::string name;
  std::optional<std::string> tag;
  std::optional<bool> active;
  std::optional<Vec3> position, rotation, scale;
  std::vector<ComponentDesc> components;
  std::vector<ObjectDesc> children;
  // A prefab instance; `prefab` is null when the prefab could not be read.
  bool instance = false;
  YAML::Mark prefabAt;  // the instance's prefab path
  const PrefabFile* prefab = nullptr;
  std::vector<OverrideDesc> overrides;
};

struct PrefabFile {
  bool missing = false;  // no such file: reported at every use
  bool ok = false;
  ObjectDesc root;
  // Objects one instance expands to, its nested prefabs included; counted
  // no higher than one past the limit.
  std::size_t objects = 1;
};

struct PlanObject;

struct PlanField {
  const FieldInfo* field = nullptr;
  const ValueDesc* value = nullptr;
  PlanObject* scope = nullptr;  // what the value's paths start from; null: the scene root
  // Filled by the reference pass: one entry per path (null when unset).
  std::vector<PlanObject*> targets;
  std::vector<std::pair<PlanObject*, PlanObject*>> bindings;  // target, reference argument
};

struct PlanComponent {
  const ComponentClass* cls = nullptr;
  bool enabled = true;
  std::vector<PlanField> fields;
  Component* built = nullptr;
};

struct PlanObject {
  std::string name;
  std::string tag = "Untagged";
  bool active = true;
  Vec3 position, rotation, scale = Vec3::one();
  PlanObject* parent = nullptr;
  std::vector<PlanObject*> children;
  std::vector<PlanComponent> components;
  // What a fault already reported leaves unknown; lookups into it stay quiet
  // rather than repeat that fault as a broken reference.
  bool childrenUnknown = false;
  bool componentsUnknown = false;
  SceneObject* built = nullptr;
};

// Objects in build order: parents before children, siblings in file order.
struct Plan {
  std::deque<PlanObject> objects;
  std::vector<PlanObject*> roots;
};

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

// Builds a checked plan into a detached scene, a bounded share per call.
class SceneAssembler {
 public:
  SceneAssembler(Plan& plan, std::unique_ptr<Scene> scene) : plan_(plan), scene_(std::move(scene)) {}
  // Creates up to `budget` more objects with their components; true once all exist.
  bool build(std::size_t budget);
  // Sets the fields of up to `budget` more objects' components; true once all are set.
  bool resolve(std::size_t budget);
  [[nodiscard]] std::size_t objectCount() const { return plan_.objects.size(); }
  [[nodiscard]] std::unique_ptr<Scene> take() { return std::move(scene_); }

 private:
  void setFields(PlanComponent& component);

  Plan& plan_;
  std::unique_ptr<Scene> scene_;
  std::size_t built_ = 0;
  std::size_t resolved_ = 0;
};

}  // namespace prowl::scene_read
