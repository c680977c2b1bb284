// Inside the scene-file loader: what reading makes. A file is read into
// descriptions (objects, prefab instances, components and their fields as
// written, already checked); the descriptions are expanded into a plan with
// one entry per object to build, in which every reference is then looked up.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <yaml-cpp/mark.h>

#include "platform/core/class_registry.h"
#include "platform/core/scene.h"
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
  std::string notFile;   // it exists but is a folder, a FIFO, a device...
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

}  // namespace prowl::scene_read
