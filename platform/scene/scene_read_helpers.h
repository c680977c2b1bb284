// Inside the scene-file loader: the small readers the file, value and
// binding readers share (numbers, names, placements, paths) and the messages
// that name what a file could have meant.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <yaml-cpp/mark.h>

#include "platform/core/class_registry.h"
#include "platform/core/math.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_plan.h"
#include "platform/scene/yaml_read.h"

namespace prowl::scene_read {

using yaml_read::describe;
using yaml_read::FileErrors;
using yaml_read::forEachKey;
using yaml_read::listOf;
using yaml_read::Node;
using yaml_read::suggest;
using yaml_read::valueMark;

inline const std::vector<std::string_view> kSceneKeys{"scene", "objects"};
inline const std::vector<std::string_view> kObjectKeys{"name",     "tag",   "active",     "position",
                                                       "rotation", "scale", "components", "children"};
inline const std::vector<std::string_view> kInstanceKeys{"prefab",   "name",     "tag",   "active",
                                                         "position", "rotation", "scale", "overrides"};
inline const std::vector<std::string_view> kBindingKeys{"target", "component", "method", "argument"};

std::string normalPath(const std::string& path);

// Objects a description expands to, counting each prefab instance as its
// prefab's count; no higher than one past the limit, so it never wraps.
std::size_t expandedObjects(const ObjectDesc& desc);

// Keys of the file's own structure are reported under their own name; keys
// inside a field (a binding's) under the field, with the key in the message.
void unknownKey(FileErrors& errors, Node key, const std::string& label, const char* what,
                const std::vector<std::string_view>& allowed);

std::vector<std::string_view> classNames();

std::string unknownClass(std::string_view name);

std::string noSuchField(const ComponentClass& cls, std::string_view name);

std::string noSuchMethod(const ComponentClass& cls, std::string_view name);

// How far a number may go either way, and how to say so when it goes further.
struct Bound {
  double most = scene_limits::kNumber;
  const char* what = "a number here is";
  const char* unit = " either way";
};
inline constexpr Bound kPositionBound{scene_limits::kCoordinate, "a position is",
                                      " m from the origin on each axis"};
std::optional<float> readFloat(Node value, const YAML::Mark& at, FileErrors& errors, std::string_view label,
                               Bound bound = {});

// A fixed-size list of numbers such as [x, y, z]; false when it is not one.
bool readFloats(Node key, Node value, FileErrors& errors, std::string_view label, std::size_t minCount,
                std::size_t maxCount, const char* shape, float* out, Bound bound = {});

std::optional<Vec3> readVec3(Node key, Node value, FileErrors& errors, std::string_view label,
                             Bound bound = {});

std::optional<bool> readBool(Node key, Node value, FileErrors& errors, std::string_view label);

std::optional<std::string> readText(Node key, Node value, FileErrors& errors, std::string_view label);

// A sequence, with an empty value read as an empty one.
bool isList(Node key, Node value, FileErrors& errors, std::string_view label, const char* of);

std::vector<std::string> splitPath(std::string_view text);

bool anyEmpty(const std::vector<std::string>& names);

const char* argumentShape(const MethodInfo& m);

// The name of an object or of a prefab instance; `what` says what was
// expected when it is missing or not text.
void readName(Node key, Node value, FileErrors& errors, std::string_view name, const char* what,
              std::string& out);

// The keys objects and prefab instances share: tag, switch and placement.
// False when `name` is none of them.
bool readPlacement(std::string_view name, Node key, Node value, FileErrors& errors, ObjectDesc& out);

}  // namespace prowl::scene_read
