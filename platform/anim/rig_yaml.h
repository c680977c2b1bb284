// Small readers shared by the look and clip files: a number, a three-number
// list, a colour or a name out of a YAML value, each reporting a fault with
// the file, line and field instead of throwing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "platform/core/math.h"
#include "platform/scene/yaml_read.h"

namespace prowl::rig_yaml {

std::optional<float> number(yaml_read::FileErrors& errors, const YAML::Node& key, const YAML::Node& value);
// [x, y, z]
std::optional<Vec3> vec3(yaml_read::FileErrors& errors, const YAML::Node& key, const YAML::Node& value);
// [r, g, b] or [r, g, b, a], each 0 to 1.
std::optional<Color> color(yaml_read::FileErrors& errors, const YAML::Node& key, const YAML::Node& value);
std::optional<bool> flag(yaml_read::FileErrors& errors, const YAML::Node& key, const YAML::Node& value);
// One of `choices`, as its index.
std::optional<int> choice(yaml_read::FileErrors& errors, const YAML::Node& key, const YAML::Node& value,
                          const std::vector<std::string_view>& choices);
// Reports a key that is not one of `allowed`, with a likely spelling.
void unknownKey(yaml_read::FileErrors& errors, const YAML::Node& key,
                const std::vector<std::string_view>& allowed, const char* of);
// Parses `text` (or reads `path`, a file of `kind`, when text is null) into
// `root`; false with the fault reported when it is not valid YAML or cannot
// be read.
bool load(yaml_read::FileErrors& errors, const std::string* text, const std::string& path, AssetKind kind,
          YAML::Node& root);

}  // namespace prowl::rig_yaml
