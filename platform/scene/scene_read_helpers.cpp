/*
 * Turns YAML nodes into checked plain values and words the messages for input that does not fit.
 * The value readers add a fault to the FileErrors they are handed and then return an empty
 * optional or false, so a caller can skip that one value and go on collecting faults. The
 * functions that name unknown classes, fields and methods only return text, which the caller adds
 * at its own position. No state is kept between calls.
 */
#include "platform/scene/scene_read_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace prowl::scene_read {

namespace fs = std::filesystem;

// Works on the text alone: "a/./b/../c" becomes "a/c" without touching the disk or following
// links. SceneReader uses the result as the key for its prefab cache and its loop check, so
// different spellings of one path must end up the same here.
std::string normalPath(const std::string& path) { return fs::path(path).lexically_normal().string(); }

// Objects a description expands to, counting each prefab instance as its
// prefab's count; no higher than one past the limit, so it never wraps.
std::size_t expandedObjects(const ObjectDesc& desc) {
  // An instance whose prefab could not be read still counts as one object. Otherwise the prefab's
  // stored count is used, so that count must be set before the description is measured.
  if (desc.instance) return desc.prefab ? desc.prefab->objects : 1;
  std::size_t n = 1;
  // Clamping at every step keeps both terms small. With a limit of 10 and children of 8 and 9
  // objects, n goes 1, 9, then 18 cut to 11, which still reads as too many.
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
  // The full list of keys is only given when suggest has nothing to offer.
  if (hint.empty()) hint = "; it takes " + listOf(allowed);
  if (label.empty()) {
    errors.add(key.mark(), name, std::string("not a key of ") + what + hint);
  } else {
    errors.add(key.mark(), label, '"' + std::string(name) + "\" is not a key of " + what + hint);
  }
}

// The views point into the registry's own class names, so they are good only as long as those
// classes are.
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
  // A suggestion wins; failing that, a class without fields gets its own wording, since an empty
  // list would say nothing.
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

std::optional<float> readFloat(Node value, const YAML::Mark& at, FileErrors& errors, std::string_view label,
                               Bound bound) {
  if (value.isScalar())
    if (auto d = yaml_read::parseNumber(value.scalar())) {
      // Compared as a double before narrowing, so an oversized number is reported instead of being
      // cast. The bound itself is allowed, and a NaN fails the comparison and is reported too.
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
                std::size_t maxCount, const char* shape, float* out, Bound bound) {
  // The count is checked before anything is written, so out needs room for maxCount floats and no
  // more.
  if (!value.isSequence() || value.size() < minCount || value.size() > maxCount) {
    std::string got = value.isSequence() ? "a list of " + std::to_string(value.size()) : describe(value);
    errors.add(valueMark(key, value), label, std::string("expected ") + shape + ", got " + got);
    return false;
  }
  bool ok = true;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A bad element does not end the loop, so each one gets its own fault. For [1, x, 3], out[0]
    // and out[2] are written, out[1] keeps what it held, and the result is false.
    auto f = readFloat(value[i], value[i].mark(), errors, label, bound);
    if (f) out[i] = *f;
    ok = ok && f.has_value();
  }
  return ok;
}

std::optional<Vec3> readVec3(Node key, Node value, FileErrors& errors, std::string_view label, Bound bound) {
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
  // An empty value is valid text here: "tag:" alone gives an engaged optional holding "", which
  // differs from the empty optional returned after a fault.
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
    // Without a slash, find gives npos and substr takes the whole rest. "A//B" yields "A", "",
    // "B", and empty text yields one empty name, so the result is never empty and anyEmpty can
    // spot stray slashes.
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
  // On either fault out keeps its old value. The slash is refused because splitPath would cut such
  // a name in two, and no path could reach the object.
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
  // True means the key was recognised, not that its value was good: after a bad value the field
  // stays empty and the fault is already recorded. Only position has the tighter coordinate bound;
  // rotation and scale use the general one.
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

}  // namespace prowl::scene_read
