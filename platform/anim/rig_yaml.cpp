/*
 * Turns YAML nodes into typed values for readers of rig files. A converter returns the value, or
 * adds one error at the place in the file and returns nothing, so a caller can keep its default
 * and go on to find further faults. Unknown keys and wrong choices share a form of hint: a close
 * match if there is one, else the list of what is allowed.
 */
#include "platform/anim/rig_yaml.h"

namespace prowl::rig_yaml {

using yaml_read::describe;
using yaml_read::valueMark;

// `key` gives the error its field name, so a caller reading a list passes the list's key for its
// items.
std::optional<float> number(yaml_read::FileErrors& errors, const YAML::Node& key, const YAML::Node& value) {
  if (value.IsScalar())
    if (auto d = yaml_read::parseNumber(value.Scalar())) return static_cast<float>(*d);
  errors.add(valueMark(key, value), key.Scalar(), "expected a number, got " + describe(value));
  return std::nullopt;
}

namespace {

// Takes a list of `lo` to `hi` numbers, both included, whole or not at all. An item that is no
// number ends the loop early, so `out` comes up short: [0, x, 0] leaves one of three and falls
// through to the single error.
std::optional<std::vector<float>> numbers(yaml_read::FileErrors& errors, const YAML::Node& key,
                                          const YAML::Node& value, std::size_t lo, std::size_t hi,
                                          const char* example) {
  std::vector<float> out;
  if (value.IsSequence() && value.size() >= lo && value.size() <= hi) {
    for (const YAML::Node& v : value) {
      if (!v.IsScalar()) break;
      const auto d = yaml_read::parseNumber(v.Scalar());
      if (!d) break;
      out.push_back(static_cast<float>(*d));
    }
    if (out.size() == value.size()) return out;
  }
  errors.add(valueMark(key, value), key.Scalar(),
             std::string("expected ") + example + ", got " + describe(value));
  return std::nullopt;
}

}  // namespace

std::optional<Vec3> vec3(yaml_read::FileErrors& errors, const YAML::Node& key, const YAML::Node& value) {
  const auto n = numbers(errors, key, value, 3, 3, "three numbers such as [0, 10, 0]");
  if (!n) return std::nullopt;
  return Vec3{(*n)[0], (*n)[1], (*n)[2]};
}

std::optional<Color> color(yaml_read::FileErrors& errors, const YAML::Node& key, const YAML::Node& value) {
  const auto n = numbers(errors, key, value, 3, 4, "a colour of three or four numbers from 0 to 1");
  if (!n) return std::nullopt;
  // The count is settled by now, so this looks at the range alone and stops at the first number
  // outside it. Three numbers get an alpha of 1.
  for (float c : *n)
    if (c < 0 || c > 1) {
      errors.add(valueMark(key, value), key.Scalar(),
                 "expected a colour of numbers from 0 to 1, got " + describe(value));
      return std::nullopt;
    }
  return Color{(*n)[0], (*n)[1], (*n)[2], n->size() == 4 ? (*n)[3] : 1.0f};
}

std::optional<bool> flag(yaml_read::FileErrors& errors, const YAML::Node& key, const YAML::Node& value) {
  if (value.IsScalar())
    if (auto b = yaml_read::parseBool(value.Scalar())) return b;
  errors.add(valueMark(key, value), key.Scalar(), "expected true or false, got " + describe(value));
  return std::nullopt;
}

// Returns the position in `choices`, so the caller's list must be in the order of whatever it maps
// that number to. The match is exact.
std::optional<int> choice(yaml_read::FileErrors& errors, const YAML::Node& key, const YAML::Node& value,
                          const std::vector<std::string_view>& choices) {
  if (value.IsScalar())
    for (std::size_t i = 0; i < choices.size(); ++i)
      if (value.Scalar() == choices[i]) return static_cast<int>(i);
  std::string hint = value.IsScalar() ? yaml_read::suggest(value.Scalar(), choices) : "";
  if (hint.empty()) hint = "; it takes " + yaml_read::listOf(choices);
  errors.add(valueMark(key, value), key.Scalar(), "not a choice: " + describe(value) + hint);
  return std::nullopt;
}

// Marks the key itself, since the name is at fault whatever its value.
void unknownKey(yaml_read::FileErrors& errors, const YAML::Node& key,
                const std::vector<std::string_view>& allowed, const char* of) {
  std::string hint = yaml_read::suggest(key.Scalar(), allowed);
  if (hint.empty()) hint = "; it takes " + yaml_read::listOf(allowed);
  errors.add(key.Mark(), key.Scalar(), std::string("not a key of ") + of + hint);
}

bool load(yaml_read::FileErrors& errors, const std::string* text, const std::string& path, AssetKind kind,
          YAML::Node& root) {
  // `path` and `kind` matter only here; given text is parsed as it stands.
  if (!text) return yaml_read::loadFile(path, errors, root, kind);
  // yaml-cpp reports bad syntax by throwing; caught here, it becomes an error with its place, like
  // other faults.
  try {
    root = yaml_read::loadNodes(*text);
  } catch (const YAML::Exception& e) {
    errors.add(e.mark, "", "not valid YAML: " + e.msg);
    return false;
  }
  return true;
}

}  // namespace prowl::rig_yaml
