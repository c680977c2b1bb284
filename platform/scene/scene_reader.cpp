#include "platform/scene/scene_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <tuple>

namespace prowl::scene_read {
namespace {

namespace fs = std::filesystem;
using yaml_read::describe;
using yaml_read::FileErrors;
using yaml_read::forEachKey;
using yaml_read::listOf;
using yaml_read::Node;
using yaml_read::suggest;
using yaml_read::valueMark;

const std::vector<std::string_view> kSceneKeys{"scene", "objects"};
const std::vector<std::string_view> kObjectKeys{"name",     "tag",   "active",     "position",
                                                "rotation", "scale", "components", "children"};
const std::vector<std::string_view> kInstanceKeys{"prefab",   "name",     "tag",   "active",
                                                  "position", "rotation", "scale", "overrides"};
const std::vector<std::string_view> kBindingKeys{"target", "component", "method", "argument"};

std::string normalPath(const std::string& path) { return fs::path(path).lexically_normal().string(); }

// Objects a description expands to, counting each prefab instance as its
// prefab's count; no higher than one past the limit, so it never wraps.
std::size_t expandedObjects(const ObjectDesc& desc) {
  if (desc.instance) return desc.prefab ? desc.prefab->objects : 1;
  std::size_t n = 1;
  for (const ObjectDesc& child : desc.children)
    n = std::min(n + expandedObjects(child), scene_limits::kObjects + 1);
  return n;
}

// Keys of the file's own structure are reported under their own name; keys
// inside a field (a binding's) under the field, with the key in the message.
void unknownKey(FileErrors& errors, Node key, const std::string& label, const char* what,
                const std::vector<std::string_view>& allowed) {
  const std::string_view name = key.scalar();
  std::string hint = suggest(name, allowed);
  if (hint.empty()) hint = "; it takes " + listOf(allowed);
  if (label.empty()) {
    errors.add(key.mark(), name, std::string("not a key of ") + what + hint);
  } else {
    errors.add(key.mark(), label, '"' + std::string(name) + "\" is not a key of " + what + hint);
  }
}

std::vector<std::string_view> classNames() {
  std::vector<std::string_view> names;
  for (const ComponentClass* c : ClassRegistry::all()) names.push_back(c->name);
  return names;
}

std::string unknownClass(std::string_view name) {
  return "unknown component class \"" + std::string(name) + "\"" + suggest(name, classNames());
}

std::string noSuchField(const ComponentClass& cls, std::string_view name) {
  std::vector<std::string_view> names;
  for (const FieldInfo& f : cls.fields) names.push_back(f.name);
  std::string hint = suggest(name, names);
  if (hint.empty()) hint = names.empty() ? "; it has no fields" : "; its fields are " + listOf(names);
  return cls.name + " has no such field" + hint;
}

std::string noSuchMethod(const ComponentClass& cls, std::string_view name) {
  std::vector<std::string_view> names;
  for (const MethodInfo& m : cls.methods) names.push_back(m.name);
  std::string hint = suggest(name, names);
  if (hint.empty()) hint = names.empty() ? "; it has no methods" : "; its methods are " + listOf(names);
  return cls.name + " has no method \"" + std::string(name) + "\"" + hint;
}

// How far a number may go either way, and how to say so when it goes further.
struct Bound {
  double most = scene_limits::kNumber;
  const char* what = "a number here is";
  const char* unit = " either way";
};
constexpr Bound kPositionBound{scene_limits::kCoordinate, "a position is", " m from the origin on each axis"};

std::optional<float> readFloat(Node value, const YAML::Mark& at, FileErrors& errors, std::string_view label,
                               Bound bound = {}) {
  if (value.isScalar())
    if (auto d = yaml_read::parseNumber(value.scalar())) {
      if (std::fabs(*d) <= bound.most) return static_cast<float>(*d);
      char most[32];
      std::snprintf(most, sizeof most, "%.0f", bound.most);
      errors.add(
          at, label,
          std::string(bound.what) + " at most " + most + bound.unit + ", got " + std::string(value.scalar()));
      return std::nullopt;
    }
  errors.add(at, label, "expected a number, got " + describe(value));
  return std::nullopt;
}

// A fixed-size list of numbers such as [x, y, z]; false when it is not one.
bool readFloats(Node key, Node value, FileErrors& errors, std::string_view label, std::size_t minCount,
                std::size_t maxCount, const char* shape, float* out, Bound bound = {}) {
  if (!value.isSequence() || value.size() < minCount || value.size() > maxCount) {
    std::string got = value.isSequence() ? "a list of " + std::to_string(value.size()) : describe(value);
    errors.add(valueMark(key, value), label, std::string("expected ") + shape + ", got " + got);
    return false;
  }
  bool ok = true;
  for (std::size_t i = 0; i < value.size(); ++i) {
    auto f = readFloat(value[i], value[i].mark(), errors, label, bound);
    if (f) out[i] = *f;
    ok = ok && f.has_value();
  }
  return ok;
}

std::optional<Vec3> readVec3(Node key, Node value, FileErrors& errors, std::string_view label,
                             Bound bound = {}) {
  float v[3] = {0, 0, 0};
  if (!readFloats(key, value, errors, label, 3, 3, "[x, y, z]", v, bound)) return std::nullopt;
  return Vec3{v[0], v[1], v[2]};
}

std::optional<bool> readBool(Node key, Node value, FileErrors& errors, std::string_view label) {
  if (value.isScalar())
    if (auto b = yaml_read::parseBool(value.scalar())) return b;
  errors.add(valueMark(key, value), label, "expected true or false, got " + describe(value));
  return std::nullopt;
}

std::optional<std::string> readText(Node key, Node value, FileErrors& errors, std::string_view label) {
  if (value.isNull()) return std::string();
  if (value.isScalar()) return std::string(value.scalar());
  errors.add(valueMark(key, value), label, "expected text, got " + describe(value));
  return std::nullopt;
}

// A sequence, with an empty value read as an empty one.
bool isList(Node key, Node value, FileErrors& errors, std::string_view label, const char* of) {
  if (value.isSequence() || value.isNull()) return true;
  errors.add(valueMark(key, value), label,
             std::string("expected a list of ") + of + ", got " + describe(value));
  return false;
}

std::vector<std::string> splitPath(std::string_view text) {
  std::vector<std::string> names;
  while (true) {
    std::size_t slash = text.find('/');
    names.emplace_back(text.substr(0, slash));
    if (slash == std::string_view::npos) break;
    text.remove_prefix(slash + 1);
  }
  return names;
}

bool anyEmpty(const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.empty(); });
}

const char* argumentShape(const MethodInfo& m) {
  switch (m.arg) {
    case ArgKind::Bool:
      return "true or false";
    case ArgKind::Int:
      return "a whole number";
    case ArgKind::Float:
      return "a number";
    case ArgKind::String:
      return "text";
    case ArgKind::Ref:
      return "a path";
    case ArgKind::None:
      break;
  }
  return "nothing";
}

// The name of an object or of a prefab instance; `what` says what was
// expected when it is missing or not text.
void readName(Node key, Node value, FileErrors& errors, std::string_view name, const char* what,
              std::string& out) {
  if (!value.isScalar() || value.scalar().empty()) {
    errors.add(valueMark(key, value), name, std::string(what) + describe(value));
  } else if (value.scalar().find('/') != std::string::npos) {
    errors.add(value.mark(), name, "an object name cannot contain \"/\": it separates the names in a path");
  } else {
    out = value.scalar();
  }
}

// The keys objects and prefab instances share: tag, switch and placement.
// False when `name` is none of them.
bool readPlacement(std::string_view name, Node key, Node value, FileErrors& errors, ObjectDesc& out) {
  if (name == "tag") {
    out.tag = readText(key, value, errors, name);
  } else if (name == "active") {
    out.active = readBool(key, value, errors, name);
  } else if (name == "position") {
    out.position = readVec3(key, value, errors, name, kPositionBound);
  } else if (name == "rotation") {
    out.rotation = readVec3(key, value, errors, name);
  } else if (name == "scale") {
    out.scale = readVec3(key, value, errors, name);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// ---- Reading files into descriptions

FileErrors& SceneReader::openFile(const std::string& path) { return files_.emplace_back(path, errors_); }

bool SceneReader::read(const std::string& path, FileKind kind, const std::string& sceneName) {
  FileErrors& errors = openFile(path);
  yaml_read::Tree tree;
  if (!yaml_read::loadFile(path, errors, tree)) return false;
  const Node root = tree.root();
  if (kind == FileKind::Either) {
    bool prefab = root.isMap() && root.find("prefab");
    kind = prefab ? FileKind::Prefab : FileKind::Scene;
  }
  if (kind == FileKind::Scene) {
    readScene(root, {&errors, false}, sceneName);
    std::vector<const ObjectDesc*> tops;
    for (const ObjectDesc& desc : sceneObjects_) tops.push_back(&desc);
    if (!withinObjectLimit(tops, 0)) return false;
    for (const ObjectDesc& desc : sceneObjects_) expandEntry(desc, nullptr, nullptr);
  } else {
    opening_.emplace_back(normalPath(path), path);
    prefabOnly_.emplace();
    readPrefabRoot(root, {&errors, true}, *prefabOnly_);
    opening_.pop_back();
    // Counted from the root's children, to point at the one that goes too far.
    std::vector<const ObjectDesc*> tops;
    for (const ObjectDesc& child : prefabOnly_->children) tops.push_back(&child);
    if (!withinObjectLimit(tops, 1)) return false;
    PlanObject& top = addObject(nullptr);
    expandObject(top, *prefabOnly_, &top);
  }
  // Looked up even after faults above: a designer fixing a file wants the
  // whole list at once. What those faults left unknown stays quiet.
  resolveReferences();
  return errors_.empty();
}

std::vector<SceneError> SceneReader::errors() const {
  std::map<std::string, std::size_t> fileOrder;
  for (const FileErrors& f : files_) fileOrder.emplace(f.file(), fileOrder.size());
  std::vector<SceneError> out;
  std::set<std::string> seen;  // an instance used twice repeats its prefab's faults
  for (const SceneError& e : errors_)
    if (seen.insert(e.text()).second) out.push_back(e);
  std::stable_sort(out.begin(), out.end(), [&](const SceneError& a, const SceneError& b) {
    return std::tuple(fileOrder[a.file], a.line, a.column) < std::tuple(fileOrder[b.file], b.line, b.column);
  });
  return out;
}

void SceneReader::readScene(Node root, Ctx ctx, const std::string& sceneName) {
  if (!root.isMap()) {
    ctx.errors->add(root.mark(), "",
                    root.isNull() ? "the file is empty; a scene file has \"objects:\""
                                  : "a scene file is a map with \"objects:\", got " + describe(root));
    return;
  }
  forEachKey(root, *ctx.errors, [&](std::string_view name, Node key, Node value) {
    if (name == "scene") {
      auto text = readText(key, value, *ctx.errors, name);
      if (!text) return;
      declaredName_ = *text;
      if (!sceneName.empty() && *text != sceneName)
        ctx.errors->add(
            valueMark(key, value), name,
            "the file names the scene \"" + *text + "\", but the project loads it as \"" + sceneName + "\"");
    } else if (name == "objects") {
      if (!isList(key, value, *ctx.errors, name, "objects")) return;
      sceneObjects_.resize(value.size());
      for (std::size_t i = 0; i < value.size(); ++i) readEntry(value[i], ctx, sceneObjects_[i]);
    } else if (name == "prefab") {
      ctx.errors->add(key.mark(), name, "this is a prefab file, not a scene");
    } else {
      unknownKey(*ctx.errors, key, "", "a scene file", kSceneKeys);
    }
  });
}

void SceneReader::readPrefabRoot(Node root, Ctx ctx, ObjectDesc& out) {
  out.at = root.mark();
  out.source = ctx.errors;
  if (!root.isMap()) {
    ctx.errors->add(root.mark(), "",
                    "a prefab file is a map with one key, \"prefab:\", got " + describe(root));
    return;
  }
  bool found = false;
  forEachKey(root, *ctx.errors, [&](std::string_view name, Node key, Node value) {
    if (name != "prefab") {
      unknownKey(*ctx.errors, key, "", "a prefab file", {"prefab"});
      return;
    }
    found = true;
    if (!value.isMap()) {
      ctx.errors->add(valueMark(key, value), name,
                      "expected the prefab's root object (a map with \"name:\"), got " + describe(value));
      return;
    }
    readObject(value, ctx, out);
  });
  if (!found) ctx.errors->add(root.mark(), "prefab", "a prefab file needs its root object under \"prefab:\"");
}

void SceneReader::readEntry(Node node, Ctx ctx, ObjectDesc& out) {
  out.at = node.mark();
  out.source = ctx.errors;
  if (!node.isMap()) {
    ctx.errors->add(node.mark(), "",
                    "an object is a map with \"name:\" (or \"prefab:\"), got " + describe(node));
    return;
  }
  if (node.find("prefab")) {
    readInstance(node, ctx, out);
  } else {
    readObject(node, ctx, out);
  }
}

void SceneReader::readObject(Node node, Ctx ctx, ObjectDesc& out) {
  FileErrors& errors = *ctx.errors;
  bool named = false;
  forEachKey(node, errors, [&](std::string_view name, Node key, Node value) {
    if (name == "name") {
      named = true;
      readName(key, value, errors, name, "an object needs a name, got ", out.name);
    } else if (readPlacement(name, key, value, errors, out)) {
    } else if (name == "components") {
      if (!isList(key, value, errors, name, "components")) return;
      out.components.resize(value.size());
      for (std::size_t i = 0; i < value.size(); ++i) readComponent(value[i], ctx, out.components[i]);
    } else if (name == "children") {
      if (!isList(key, value, errors, name, "objects")) return;
      out.children.resize(value.size());
      for (std::size_t i = 0; i < value.size(); ++i) readEntry(value[i], ctx, out.children[i]);
    } else {
      unknownKey(errors, key, "", "an object", kObjectKeys);
    }
  });
  if (!named) errors.add(node.mark(), "name", "an object needs a name");
}

void SceneReader::readInstance(Node node, Ctx ctx, ObjectDesc& out) {
  FileErrors& errors = *ctx.errors;
  out.instance = true;
  std::optional<yaml_read::Entry> overrides;
  forEachKey(node, errors, [&](std::string_view name, Node key, Node value) {
    if (name == "prefab") {
      if (!value.isScalar() || value.scalar().empty()) {
        errors.add(valueMark(key, value), name, "expected the path of a prefab file, got " + describe(value));
        return;
      }
      out.prefabAt = value.mark();
      out.prefab = usePrefab(value.scalar(), value.mark(), ctx);
    } else if (name == "name") {
      readName(key, value, errors, name, "expected a name, got ", out.name);
    } else if (readPlacement(name, key, value, errors, out)) {
    } else if (name == "overrides") {
      overrides = {key, value};
    } else if (name == "components" || name == "children") {
      errors.add(key.mark(), name,
                 "a prefab instance takes its components and children from the prefab; change the prefab, "
                 "or set fields under \"overrides:\"");
    } else {
      unknownKey(errors, key, "", "a prefab instance", kInstanceKeys);
    }
  });
  if (overrides && !overrides->value.isNull()) readOverrides(overrides->key, overrides->value, ctx, out);
}

void SceneReader::readComponent(Node node, Ctx ctx, ComponentDesc& out) {
  FileErrors& errors = *ctx.errors;
  if (!node.isMap()) {
    errors.add(node.mark(), "components",
               "a component is a map with \"type:\" and its fields, got " + describe(node));
    return;
  }
  // The class comes first whatever the order of the keys: it says what the others are.
  std::vector<yaml_read::Entry>& entries = componentEntries_;
  entries.clear();
  forEachKey(node, errors, [&](std::string_view, Node key, Node value) { entries.push_back({key, value}); });
  auto type = std::find_if(entries.begin(), entries.end(),
                           [](const yaml_read::Entry& e) { return e.key.scalar() == "type"; });
  if (type == entries.end()) {
    errors.add(node.mark(), "type", "missing; a component needs the name of its class");
    return;
  }
  const Node typeValue = type->value;
  if (!typeValue.isScalar()) {
    errors.add(valueMark(type->key, typeValue), "type",
               "expected a component class name, got " + describe(typeValue));
    return;
  }
  out.cls = ClassRegistry::byName(typeValue.scalar());
  if (!out.cls) {
    // Its fields cannot be checked without the class; one fault is enough.
    errors.add(typeValue.mark(), "type", unknownClass(typeValue.scalar()));
    return;
  }
  const ComponentClass& cls = *out.cls;
  out.fields.reserve(entries.size() - 1);
  for (const auto& [key, value] : entries) {
    const std::string_view name = key.scalar();
    if (name == "type") continue;
    std::string label = cls.name + "." + std::string(name);
    if (name == "enabled" && !cls.field(name)) {
      if (auto b = readBool(key, value, errors, label)) out.enabled = *b;
      continue;
    }
    const FieldInfo* field = cls.field(name);
    if (!field) {
      errors.add(key.mark(), label, noSuchField(cls, name));
      continue;
    }
    FieldDesc desc{field, {}};
    desc.value.label = label;
    if (readValue(*field, key, value, ctx, desc.value)) out.fields.push_back(std::move(desc));
  }
}

void SceneReader::readOverrides(Node key, Node map, Ctx ctx, ObjectDesc& out) {
  FileErrors& errors = *ctx.errors;
  if (!map.isMap()) {
    errors.add(valueMark(key, map), "overrides",
               "expected a map of \"[Child/Path:]Class.field\": value, got " + describe(map));
    return;
  }
  forEachKey(map, errors, [&](std::string_view name, Node k, Node value) {
    OverrideDesc o;
    o.at = k.mark();
    std::string_view member = name;
    if (std::size_t colon = member.rfind(':'); colon != std::string_view::npos) {
      o.pathText = std::string(member.substr(0, colon));
      member.remove_prefix(colon + 1);
      o.path = splitPath(o.pathText);
      if (anyEmpty(o.path)) {
        errors.add(k.mark(), "overrides", "the path \"" + o.pathText + "\" has an empty name in it");
        return;
      }
    }
    std::size_t dot = member.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == member.size()) {
      errors.add(k.mark(), "overrides",
                 "\"" + std::string(name) +
                     "\" is not an override; write \"Class.field\" or \"Child/Path:Class.field\"");
      return;
    }
    std::string className(member.substr(0, dot));
    std::string fieldName(member.substr(dot + 1));
    o.value.label = className + "." + fieldName;
    o.value.source = &errors;
    o.cls = ClassRegistry::byName(className);
    if (!o.cls) {
      errors.add(k.mark(), o.value.label, unknownClass(className));
      return;
    }
    o.field = o.cls->field(fieldName);
    if (!o.field && fieldName == "enabled") {
      auto b = readBool(k, value, errors, o.value.label);
      if (!b) return;
      o.enabled = *b;
    } else if (!o.field) {
      errors.add(k.mark(), o.value.label, noSuchField(*o.cls, fieldName));
      return;
    } else if (!readValue(*o.field, k, value, ctx, o.value)) {
      return;
    }
    out.overrides.push_back(std::move(o));
  });
}

bool SceneReader::readValue(const FieldInfo& field, Node key, Node value, Ctx ctx, ValueDesc& out) {
  FileErrors& errors = *ctx.errors;
  const std::size_t before = errors.count();
  out.source = ctx.errors;
  const std::string& label = out.label;
  const YAML::Mark at = valueMark(key, value);
  switch (field.kind) {
    case FieldKind::Bool:
      if (auto b = readBool(key, value, errors, label)) out.literal = *b;
      break;
    case FieldKind::Int: {
      std::optional<int> i;
      if (value.isScalar()) i = yaml_read::parseInt(value.scalar());
      if (i && *i > field.most) {
        errors.add(at, label,
                   "at most " + std::to_string(field.most) +
                       (field.why.empty() ? "" : " (" + field.why + ")") + ", got " + std::to_string(*i));
      } else if (i) {
        out.literal = *i;
      } else {
        errors.add(at, label, "expected a whole number, got " + describe(value));
      }
      break;
    }
    case FieldKind::Float:
      if (auto f = readFloat(value, at, errors, label)) out.literal = *f;
      break;
    case FieldKind::String:
      if (auto t = readText(key, value, errors, label)) out.literal = std::move(*t);
      break;
    case FieldKind::Vec3:
      if (auto v = readVec3(key, value, errors, label)) out.literal = *v;
      break;
    case FieldKind::Color: {
      float c[4] = {1, 1, 1, 1};
      if (readFloats(key, value, errors, label, 3, 4, "[r, g, b] or [r, g, b, a]", c))
        out.literal = Color{c[0], c[1], c[2], c[3]};
      break;
    }
    case FieldKind::FloatList: {
      if (!isList(key, value, errors, label, "numbers")) break;
      std::vector<float> list;
      for (Node item : value.items())
        if (auto f = readFloat(item, item.mark(), errors, label)) list.push_back(*f);
      out.literal = std::move(list);
      break;
    }
    case FieldKind::StringList: {
      if (!isList(key, value, errors, label, "texts")) break;
      std::vector<std::string> list;
      for (Node item : value.items())
        if (auto t = readText(item, item, errors, label)) list.push_back(std::move(*t));
      out.literal = std::move(list);
      break;
    }
    case FieldKind::Ref:
      if (auto r = readRef(key, value, ctx, label)) out.refs.push_back(std::move(*r));
      break;
    case FieldKind::RefList:
      if (!isList(key, value, errors, label, "paths")) break;
      for (Node item : value.items())
        if (auto r = readRef(item, item, ctx, label)) out.refs.push_back(std::move(*r));
      break;
    case FieldKind::BindingList:
      if (!isList(key, value, errors, label, "bindings")) break;
      for (Node item : value.items()) {
        BindingDesc b;
        if (readBinding(item, ctx, label, b)) out.bindings.push_back(std::move(b));
      }
      break;
  }
  return errors.count() == before;
}

std::optional<RefPath> SceneReader::readRef(Node key, Node value, Ctx ctx, const std::string& label) {
  RefPath p;
  p.at = valueMark(key, value);
  if (value.isNull()) return p;
  if (!value.isScalar()) {
    ctx.errors->add(p.at, label, "expected a path like \"Parent/Child\", got " + describe(value));
    return std::nullopt;
  }
  p.text = value.scalar();
  std::string_view text = p.text;
  if (ctx.prefab) {
    if (text.empty() || text == ".") {
      p.unset = false;
      return p;
    }
    if (text.starts_with("./")) text.remove_prefix(2);
  } else {
    if (text.empty()) return p;
    if (text == "." || text.starts_with("./")) {
      ctx.errors->add(p.at, label,
                      "\".\" is the root of a prefab; in a scene a path starts with a root object's name");
      return std::nullopt;
    }
  }
  p.names = splitPath(text);
  if (anyEmpty(p.names)) {
    ctx.errors->add(p.at, label, "the path \"" + p.text + "\" has an empty name in it");
    return std::nullopt;
  }
  p.unset = false;
  return p;
}

bool SceneReader::readBinding(Node node, Ctx ctx, const std::string& label, BindingDesc& out) {
  FileErrors& errors = *ctx.errors;
  const std::size_t before = errors.count();
  if (!node.isMap()) {
    errors.add(node.mark(), label,
               "a binding is a map {target: Path, component: Class, method: Name, argument: value}, got " +
                   describe(node));
    return false;
  }
  Node targetKey, target, classKey, cls, methodKey, method, argumentKey, argument;
  bool hasTarget = false, hasClass = false, hasMethod = false, hasArgument = false;
  forEachKey(node, errors, [&](std::string_view name, Node key, Node value) {
    if (name == "target") {
      std::tie(hasTarget, targetKey, target) = std::tuple(true, key, value);
    } else if (name == "component") {
      std::tie(hasClass, classKey, cls) = std::tuple(true, key, value);
    } else if (name == "method") {
      std::tie(hasMethod, methodKey, method) = std::tuple(true, key, value);
    } else if (name == "argument") {
      std::tie(hasArgument, argumentKey, argument) = std::tuple(true, key, value);
    } else {
      unknownKey(errors, key, label, "a binding", kBindingKeys);
    }
  });
  if (!hasTarget) {
    errors.add(node.mark(), label, "a binding needs a \"target\"");
  } else if (auto r = readRef(targetKey, target, ctx, label)) {
    out.target = std::move(*r);
    if (out.target.unset) errors.add(out.target.at, label, "a binding needs a target object");
  }
  if (!hasClass) {
    errors.add(node.mark(), label, "a binding needs a \"component\"");
  } else if (!cls.isScalar()) {
    errors.add(valueMark(classKey, cls), label, "expected a component class name, got " + describe(cls));
  } else if (!(out.cls = ClassRegistry::byName(cls.scalar()))) {
    errors.add(cls.mark(), label, unknownClass(cls.scalar()));
  }
  if (!hasMethod) {
    errors.add(node.mark(), label, "a binding needs a \"method\"");
  } else if (!method.isScalar()) {
    errors.add(valueMark(methodKey, method), label, "expected a method name, got " + describe(method));
  } else if (out.cls && !(out.method = out.cls->method(method.scalar()))) {
    errors.add(method.mark(), label, noSuchMethod(*out.cls, method.scalar()));
  }
  if (!out.method) return false;

  const MethodInfo& m = *out.method;
  const std::string call = out.cls->name + "." + m.name;
  if (m.arg == ArgKind::None || (m.arg == ArgKind::String && !hasArgument) || m.arg == ArgKind::Ref) {
    if (m.arg == ArgKind::None && hasArgument && !argument.isNull())
      errors.add(valueMark(argumentKey, argument), label,
                 call + " takes no argument, got " + describe(argument));
    if (m.arg == ArgKind::Ref) {
      RefPath unset;
      unset.at = node.mark();
      auto r = hasArgument ? readRef(argumentKey, argument, ctx, label) : std::optional<RefPath>(unset);
      if (r) out.argument = std::move(*r);
    }
    if (m.arg == ArgKind::String) out.literal = std::string();
    return errors.count() == before;
  }
  if (!hasArgument) {
    errors.add(node.mark(), label, call + " takes " + argumentShape(m) + ": add \"argument:\"");
    return false;
  }
  const YAML::Mark at = valueMark(argumentKey, argument);
  const std::string got = ", got " + describe(argument);
  const std::string_view text = argument.scalar();
  const std::string expected = "the argument of " + call + ": expected ";
  switch (m.arg) {
    case ArgKind::Bool:
      if (auto b = argument.isScalar() ? yaml_read::parseBool(text) : std::nullopt) {
        out.literal = *b;
      } else {
        errors.add(at, label, expected + "true or false" + got);
      }
      break;
    case ArgKind::Int:
      if (auto i = argument.isScalar() ? yaml_read::parseInt(text) : std::nullopt) {
        out.literal = *i;
      } else {
        errors.add(at, label, expected + "a whole number" + got);
      }
      break;
    case ArgKind::Float:
      if (auto d = argument.isScalar() ? yaml_read::parseNumber(text) : std::nullopt) {
        out.literal = static_cast<float>(*d);
      } else {
        errors.add(at, label, expected + "a number" + got);
      }
      break;
    case ArgKind::String:
      if (auto t = readText(argumentKey, argument, errors, label)) out.literal = std::move(*t);
      break;
    case ArgKind::None:
    case ArgKind::Ref:
      break;
  }
  return errors.count() == before;
}

const PrefabFile* SceneReader::usePrefab(std::string_view written, const YAML::Mark& at, Ctx ctx) {
  // Levels repeat a few prefabs many times over, and resolving costs more
  // than the rest of an instance.
  auto known = resolvedPaths_.find(written);
  if (known == resolvedPaths_.end()) {
    std::string why;
    std::string file = project_.contentFile(std::string(written), why);
    if (file.empty()) {
      ctx.errors->add(at, "prefab", "the prefab path \"" + std::string(written) + "\" " + why);
      return nullptr;
    }
    known = resolvedPaths_.emplace(written, normalPath(file)).first;
  }
  const std::string& resolved = known->second;
  for (std::size_t i = 0; i < opening_.size(); ++i)
    if (opening_[i].first == resolved) {
      std::string chain;
      for (std::size_t j = i; j < opening_.size(); ++j) chain += opening_[j].second + " -> ";
      ctx.errors->add(at, "prefab", "the prefab contains itself: " + chain + std::string(written));
      return nullptr;
    }
  auto found = prefabs_.find(resolved);
  if (found == prefabs_.end()) {
    auto entry = std::make_unique<PrefabFile>();
    PrefabFile& prefab = *entry;
    prefabs_.emplace(resolved, std::move(entry));
    std::error_code ec;
    if (!fs::is_regular_file(resolved, ec)) {
      prefab.missing = true;
    } else {
      const std::size_t before = errors_.size();
      FileErrors& errors = openFile(resolved);
      yaml_read::Tree tree;
      opening_.emplace_back(resolved, written);
      if (yaml_read::loadFile(resolved, errors, tree))
        readPrefabRoot(tree.root(), {&errors, true}, prefab.root);
      opening_.pop_back();
      prefab.ok = errors_.size() == before;
      // Its nested prefabs were read (and counted) on the way.
      prefab.objects = expandedObjects(prefab.root);
    }
    found = prefabs_.find(resolved);
  }
  const PrefabFile& prefab = *found->second;
  if (prefab.missing)
    ctx.errors->add(at, "prefab",
                    "no prefab file \"" + std::string(written) + "\" (looked for " + resolved + ")");
  return prefab.ok ? &prefab : nullptr;
}

// ---- Expanding descriptions into the plan

// Refuses a file that would expand past the object limit, before a single
// object of it is made. The fault points at the prefab reference (or the
// object) that takes the count past the limit, inside the objects written in
// this file.
bool SceneReader::withinObjectLimit(const std::vector<const ObjectDesc*>& tops, std::size_t total) {
  const std::string most = std::to_string(scene_limits::kObjects);
  for (const ObjectDesc* desc : tops) {
    const std::size_t own = expandedObjects(*desc);
    if (total + own <= scene_limits::kObjects) {
      total += own;
      continue;
    }
    if (!desc->instance && total + 1 <= scene_limits::kObjects) {
      // One of its children goes too far.
      std::vector<const ObjectDesc*> children;
      for (const ObjectDesc& child : desc->children) children.push_back(&child);
      return withinObjectLimit(children, total + 1);
    }
    const std::string before = std::to_string(total);
    std::string message;
    if (!desc->instance) {
      message =
          "this object, with the " + before + " before it, passes the " + most + " objects one file may hold";
    } else if (total == 0) {
      message = "this prefab instance expands to more than " + most + " objects, the most one file may hold";
    } else {
      message = "this prefab instance expands to " +
                (own > scene_limits::kObjects ? "more than " + most : std::to_string(own)) +
                " objects, which with the " + before + " before it pass the " + most + " one file may hold";
    }
    desc->source->add(desc->instance ? desc->prefabAt : desc->at, desc->instance ? "prefab" : "",
                      std::move(message));
    return false;
  }
  return true;
}

PlanObject& SceneReader::addObject(PlanObject* parent) {
  PlanObject& o = plan_.objects.emplace_back();
  o.parent = parent;
  (parent ? parent->children : plan_.roots).push_back(&o);
  return o;
}

PlanObject& SceneReader::expandEntry(const ObjectDesc& desc, PlanObject* parent, PlanObject* scope) {
  PlanObject& o = addObject(parent);
  if (!desc.instance) {
    expandObject(o, desc, scope);
    return o;
  }
  if (desc.prefab) {
    // The prefab's own paths start at this instance's root.
    expandObject(o, desc.prefab->root, &o);
  } else {
    o.childrenUnknown = o.componentsUnknown = true;
  }
  if (!desc.name.empty()) o.name = desc.name;
  if (desc.tag) o.tag = *desc.tag;
  if (desc.active) o.active = *desc.active;
  if (desc.position) o.position = *desc.position;
  if (desc.rotation) o.rotation = *desc.rotation;
  if (desc.scale) o.scale = *desc.scale;
  if (desc.prefab)
    for (const OverrideDesc& ov : desc.overrides) applyOverride(o, ov, desc, scope);
  return o;
}

void SceneReader::expandObject(PlanObject& out, const ObjectDesc& desc, PlanObject* scope) {
  out.name = desc.name;
  out.tag = desc.tag.value_or("Untagged");
  out.active = desc.active.value_or(true);
  out.position = desc.position.value_or(Vec3::zero());
  out.rotation = desc.rotation.value_or(Vec3::zero());
  out.scale = desc.scale.value_or(Vec3::one());
  out.components.reserve(desc.components.size());
  out.children.reserve(desc.children.size());
  for (const ComponentDesc& c : desc.components) {
    if (!c.cls) {
      out.componentsUnknown = true;
      continue;
    }
    PlanComponent& pc = out.components.emplace_back();
    pc.cls = c.cls;
    pc.enabled = c.enabled;
    pc.fields.reserve(c.fields.size());
    for (const FieldDesc& f : c.fields) pc.fields.push_back({f.field, &f.value, scope, {}, {}});
  }
  for (const ObjectDesc& child : desc.children) expandEntry(child, &out, scope);
}

void SceneReader::applyOverride(PlanObject& instanceRoot, const OverrideDesc& o, const ObjectDesc& instance,
                                PlanObject* scope) {
  FileErrors& errors = *instance.source;
  const std::string& label = o.value.label;
  PlanObject* target = &instanceRoot;
  std::string walked;
  for (const std::string& name : o.path) {
    if (target->childrenUnknown) return;
    std::vector<PlanObject*> hits;
    for (PlanObject* c : target->children)
      if (c->name == name) hits.push_back(c);
    const std::string owner = walked.empty() ? "its root" : "\"" + walked + "\"";
    if (hits.empty()) {
      errors.add(
          o.at, label,
          "the prefab has no object \"" + o.pathText + "\": " + owner + " has no child \"" + name + "\"");
      return;
    }
    if (hits.size() > 1) {
      errors.add(o.at, label,
                 "the path \"" + o.pathText + "\" is ambiguous: " + owner + " has " +
                     std::to_string(hits.size()) + " children named \"" + name + "\"");
      return;
    }
    walked += (walked.empty() ? "" : "/") + name;
    target = hits.front();
  }
  auto pc = std::find_if(target->components.begin(), target->components.end(),
                         [&](const PlanComponent& c) { return c.cls == o.cls; });
  if (pc == target->components.end()) {
    if (!target->componentsUnknown)
      errors.add(
          o.at, label,
          (o.path.empty() ? std::string("the prefab's root object") : "object \"" + o.pathText + "\"") +
              " has no " + o.cls->name + " component");
    return;
  }
  if (!o.field) {
    pc->enabled = o.enabled;
    return;
  }
  // The override's paths start where the instance was written, not at the prefab.
  PlanField replacement{o.field, &o.value, scope, {}, {}};
  auto same = std::find_if(pc->fields.begin(), pc->fields.end(),
                           [&](const PlanField& f) { return f.field == o.field; });
  if (same != pc->fields.end()) {
    *same = std::move(replacement);
  } else {
    pc->fields.push_back(std::move(replacement));
  }
}

// ---- Looking up references

std::pair<PlanObject*, std::size_t> SceneReader::findChild(const std::vector<PlanObject*>& level,
                                                           std::string_view name) {
  // A scan is cheapest for the usual handful of children; a level of hundreds
  // (a scene's roots, say) gets an index on first use.
  constexpr std::size_t kScanned = 16;
  if (level.size() <= kScanned) {
    PlanObject* hit = nullptr;
    std::size_t hits = 0;
    for (PlanObject* o : level)
      if (o->name == name && hits++ == 0) hit = o;
    return {hit, hits};
  }
  auto [index, made] = childIndex_.try_emplace(&level);
  if (made)
    for (PlanObject* o : level) {
      auto& [first, count] = index->second[o->name];
      if (count++ == 0) first = o;
    }
  auto found = index->second.find(name);
  return found == index->second.end() ? std::pair<PlanObject*, std::size_t>(nullptr, 0) : found->second;
}

PlanObject* SceneReader::lookup(const RefPath& path, PlanObject* scope, const ValueDesc& value) {
  FileErrors& errors = *value.source;
  PlanObject* current = scope;
  const std::vector<PlanObject*>* level = scope ? &scope->children : &plan_.roots;
  for (std::size_t step = 0; step < path.names.size(); ++step) {
    const std::string& name = path.names[step];
    if (current && current->childrenUnknown) return nullptr;
    auto [hit, hits] = findChild(*level, name);
    if (hits == 1) {
      current = hit;
      level = &current->children;
      continue;
    }
    std::string walked;
    for (std::size_t i = 0; i < step; ++i) walked += (i ? "/" : "") + path.names[i];
    const bool sceneRoot = walked.empty() && !scope;
    std::string owner = !walked.empty() ? "\"" + walked + "\"" : scope ? "the prefab root" : "the scene";
    if (hits == 0) {
      std::vector<std::string_view> siblings;
      for (PlanObject* o : *level) siblings.push_back(o->name);
      errors.add(path.at, value.label,
                 "no object \"" + path.text + "\": " + owner +
                     (sceneRoot ? " has no root object \"" : " has no child \"") + name + "\"" +
                     suggest(name, siblings));
    } else {
      errors.add(path.at, value.label,
                 "the path \"" + path.text + "\" is ambiguous: " + owner + " has " + std::to_string(hits) +
                     (sceneRoot ? " root objects named \"" : " children named \"") + name + "\"");
    }
    return nullptr;
  }
  return current;
}

bool SceneReader::fits(const ComponentClass& cls, const RefType& type) {
  if (type.isObject || cls.type == type.type) return true;
  auto key = std::pair(&cls, type.type);
  auto it = fits_.find(key);
  if (it == fits_.end()) {
    // Whether a class derives from the wanted one is only known to an instance.
    auto sample = cls.create();
    it = fits_.emplace(key, type.accepts(sample.get())).first;
  }
  return it->second;
}

bool SceneReader::carries(PlanObject& object, const RefType& type, const RefPath& path,
                          const ValueDesc& value) {
  if (type.isObject) return true;
  for (const PlanComponent& c : object.components)
    if (fits(*c.cls, type)) return true;
  if (!object.componentsUnknown) {
    std::string what = path.names.empty() ? std::string("the prefab root") : "object \"" + path.text + "\"";
    value.source->add(path.at, value.label, what + " has no " + type.name() + " component");
  }
  return false;
}

void SceneReader::resolveReferences() {
  childIndex_.clear();
  for (PlanObject& object : plan_.objects)
    for (PlanComponent& component : object.components)
      for (PlanField& field : component.fields) {
        const ValueDesc& value = *field.value;
        field.targets.clear();
        field.bindings.clear();
        for (const RefPath& ref : value.refs) {
          PlanObject* target = ref.unset ? nullptr : lookup(ref, field.scope, value);
          if (target && !carries(*target, field.field->ref, ref, value)) target = nullptr;
          field.targets.push_back(target);
        }
        for (const BindingDesc& b : value.bindings) {
          PlanObject* target = b.target.unset ? nullptr : lookup(b.target, field.scope, value);
          if (target && !target->componentsUnknown &&
              std::none_of(target->components.begin(), target->components.end(),
                           [&](const PlanComponent& c) { return c.cls == b.cls; })) {
            value.source->add(b.target.at, value.label,
                              "object \"" + b.target.text + "\" has no " + b.cls->name + " component");
            target = nullptr;
          }
          PlanObject* argument = nullptr;
          if (b.method->arg == ArgKind::Ref && !b.argument.unset) {
            argument = lookup(b.argument, field.scope, value);
            if (argument && !carries(*argument, b.method->ref, b.argument, value)) argument = nullptr;
          }
          field.bindings.emplace_back(target, argument);
        }
      }
}

// ---- Building

namespace {

Tracked* pick(PlanObject* target, const RefType& type) {
  return target && target->built ? type.pick(*target->built) : nullptr;
}

Component* componentOfClass(PlanObject* target, const ComponentClass* cls) {
  if (!target || !target->built) return nullptr;
  for (const auto& c : target->built->components())
    if (c->componentClass() == cls) return c.get();
  return nullptr;
}

}  // namespace

bool SceneAssembler::build(std::size_t budget) {
  const std::size_t end = std::min(plan_.objects.size(), built_ + budget);
  for (; built_ < end; ++built_) {
    PlanObject& p = plan_.objects[built_];
    SceneObject& o = scene_->create(p.name, p.parent ? p.parent->built : nullptr);
    p.built = &o;
    o.setTag(p.tag);
    // Before its children exist, so they are created inactive in the hierarchy.
    if (!p.active) o.setActive(false);
    o.transform().setLocalPosition(p.position);
    o.transform().setLocalRotation(Quat::euler(p.rotation));
    o.transform().setLocalScale(p.scale);
    for (PlanComponent& pc : p.components) {
      std::unique_ptr<Component> c = pc.cls->instantiate();
      pc.built = c.get();
      o.attach(std::move(c));
      if (!pc.enabled) pc.built->setEnabled(false);
    }
  }
  return built_ == plan_.objects.size();
}

bool SceneAssembler::resolve(std::size_t budget) {
  const std::size_t end = std::min(plan_.objects.size(), resolved_ + budget);
  for (; resolved_ < end; ++resolved_)
    for (PlanComponent& pc : plan_.objects[resolved_].components) setFields(pc);
  return resolved_ == plan_.objects.size();
}

void SceneAssembler::setFields(PlanComponent& component) {
  for (const PlanField& pf : component.fields) {
    const FieldInfo& field = *pf.field;
    const ValueDesc& desc = *pf.value;
    FieldValue value;
    switch (field.kind) {
      case FieldKind::Ref:
        value = pick(pf.targets.empty() ? nullptr : pf.targets.front(), field.ref);
        break;
      case FieldKind::RefList: {
        std::vector<Tracked*> list;
        for (PlanObject* t : pf.targets) list.push_back(pick(t, field.ref));
        value = std::move(list);
        break;
      }
      case FieldKind::BindingList: {
        std::vector<Binding> list;
        for (std::size_t i = 0; i < desc.bindings.size(); ++i) {
          const BindingDesc& b = desc.bindings[i];
          Binding& out = list.emplace_back();
          out.target.assign(componentOfClass(pf.bindings[i].first, b.cls));
          out.method = b.method->name;
          out.literal = b.literal;
          if (b.method->arg == ArgKind::Ref) out.reference.assign(pick(pf.bindings[i].second, b.method->ref));
        }
        value = std::move(list);
        break;
      }
      default:
        value = desc.literal;
        break;
    }
    field.set(*component.built, value);
  }
}

}  // namespace prowl::scene_read
