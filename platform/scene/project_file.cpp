#include <filesystem>

#include "platform/scene/scene_file.h"
#include "platform/scene/yaml_read.h"

namespace prowl {
namespace {

using yaml_read::describe;
using yaml_read::FileErrors;
using yaml_read::valueMark;

const std::vector<std::string_view> kProjectKeys{"buildOrder",         "extraScenes",   "stepSeconds",
                                                 "maxStepsPerFrame",   "maxFrameDelta", "quality",
                                                 "loadObjectsPerFrame"};

// Seconds are a number or a fraction such as 1/3, which no decimal writes exactly.
std::optional<double> parseSeconds(const std::string& text) {
  if (std::size_t slash = text.find('/'); slash != std::string::npos) {
    auto num = yaml_read::parseNumber(std::string_view(text).substr(0, slash));
    auto den = yaml_read::parseNumber(std::string_view(text).substr(slash + 1));
    if (!num || !den || *den == 0) return std::nullopt;
    return *num / *den;
  }
  return yaml_read::parseNumber(text);
}

void readSeconds(const YAML::Node& key, const YAML::Node& value, FileErrors& errors, double& out) {
  auto s = value.IsScalar() ? parseSeconds(value.Scalar()) : std::nullopt;
  if (!s || *s <= 0) {
    errors.add(valueMark(key, value), key.Scalar(),
               "expected a positive number of seconds (such as 0.02 or 1/3), got " + describe(value));
    return;
  }
  out = *s;
}

void readCount(const YAML::Node& key, const YAML::Node& value, FileErrors& errors, int min, int& out) {
  auto i = value.IsScalar() ? yaml_read::parseInt(value.Scalar()) : std::nullopt;
  if (!i || *i < min) {
    errors.add(valueMark(key, value), key.Scalar(),
               "expected a whole number of at least " + std::to_string(min) + ", got " + describe(value));
    return;
  }
  out = *i;
}

void readScenes(const YAML::Node& key, const YAML::Node& list, FileErrors& errors,
                std::vector<SceneEntry>& out, std::vector<std::pair<std::string, YAML::Mark>>& names) {
  const std::string label = key.Scalar();
  if (!list.IsSequence() && !list.IsNull()) {
    errors.add(valueMark(key, list), label,
               "expected a list of {name: Scene, file: scenes/Scene.yaml}, got " + describe(list));
    return;
  }
  for (const YAML::Node& item : list) {
    if (!item.IsMap()) {
      errors.add(item.Mark(), label,
                 "expected {name: Scene, file: scenes/Scene.yaml}, got " + describe(item));
      continue;
    }
    SceneEntry entry;
    bool ok = true;
    yaml_read::forEachKey(
        item, errors, [&](const std::string& name, const YAML::Node& k, const YAML::Node& v) {
          if (name != "name" && name != "file") {
            errors.add(k.Mark(), label,
                       "\"" + name + "\" is not a key of a scene entry; it takes \"name\" and \"file\"");
            ok = false;
            return;
          }
          if (!v.IsScalar() || v.Scalar().empty()) {
            errors.add(valueMark(k, v), label, "expected the scene's " + name + ", got " + describe(v));
            ok = false;
            return;
          }
          (name == "name" ? entry.name : entry.file) = v.Scalar();
        });
    if (!ok) continue;
    if (entry.name.empty() || entry.file.empty()) {
      errors.add(item.Mark(), label, "a scene entry needs both \"name\" and \"file\"");
      continue;
    }
    bool duplicate = false;
    for (const auto& [name, mark] : names)
      if (name == entry.name) {
        errors.add(item["name"].Mark(), label,
                   "the scene name \"" + name + "\" is used twice (first on line " +
                       std::to_string(mark.line + 1) + ")");
        duplicate = true;
      }
    if (duplicate) continue;
    names.emplace_back(entry.name, item["name"].Mark());
    out.push_back(std::move(entry));
  }
}

void readQuality(const YAML::Node& key, const YAML::Node& map, FileErrors& errors, ProjectSettings& out) {
  if (!map.IsMap()) {
    errors.add(valueMark(key, map), "quality",
               "expected {presets: [Low, ...], default: 0}, got " + describe(map));
    return;
  }
  YAML::Node defaultKey, defaultValue;
  bool hasDefault = false;
  yaml_read::forEachKey(map, errors, [&](const std::string& name, const YAML::Node& k, const YAML::Node& v) {
    if (name == "presets") {
      if (!v.IsSequence() || v.size() == 0) {
        errors.add(valueMark(k, v), "quality", "expected a list of preset names, got " + describe(v));
        return;
      }
      out.qualityPresets.clear();
      for (const YAML::Node& p : v) {
        if (!p.IsScalar() || p.Scalar().empty()) {
          errors.add(p.Mark(), "quality", "expected a preset name, got " + describe(p));
        } else {
          out.qualityPresets.push_back(p.Scalar());
        }
      }
    } else if (name == "default") {
      hasDefault = true;
      defaultKey = k;
      defaultValue = v;
    } else {
      errors.add(k.Mark(), "quality",
                 "\"" + name + "\" is not a key of quality; it takes \"presets\" and \"default\"");
    }
  });
  if (!hasDefault) return;
  auto i = defaultValue.IsScalar() ? yaml_read::parseInt(defaultValue.Scalar()) : std::nullopt;
  const int count = static_cast<int>(out.qualityPresets.size());
  if (!i || *i < 0 || *i >= count) {
    errors.add(valueMark(defaultKey, defaultValue), "quality",
               "default: expected a preset index from 0 to " + std::to_string(count - 1) + ", got " +
                   describe(defaultValue));
    return;
  }
  out.defaultQuality = *i;
}

}  // namespace

bool loadProject(const std::string& path, ProjectSettings& out, std::vector<SceneError>& errors) {
  const std::size_t before = errors.size();
  FileErrors fileErrors(path, errors);
  YAML::Node root;
  if (!yaml_read::loadFile(path, fileErrors, root)) return false;
  if (!root.IsMap()) {
    fileErrors.add(
        root.Mark(), "",
        "a project file is a map with \"buildOrder:\" and the engine settings, got " + describe(root));
    return false;
  }
  ProjectSettings p;
  std::vector<std::pair<std::string, YAML::Mark>> names;
  yaml_read::forEachKey(root, fileErrors,
                        [&](const std::string& name, const YAML::Node& k, const YAML::Node& v) {
                          if (name == "buildOrder") {
                            readScenes(k, v, fileErrors, p.buildOrder, names);
                          } else if (name == "extraScenes") {
                            readScenes(k, v, fileErrors, p.extraScenes, names);
                          } else if (name == "stepSeconds") {
                            readSeconds(k, v, fileErrors, p.stepSeconds);
                          } else if (name == "maxFrameDelta") {
                            readSeconds(k, v, fileErrors, p.maxFrameDelta);
                          } else if (name == "maxStepsPerFrame") {
                            readCount(k, v, fileErrors, 1, p.maxStepsPerFrame);
                          } else if (name == "loadObjectsPerFrame") {
                            readCount(k, v, fileErrors, 1, p.loadObjectsPerFrame);
                          } else if (name == "quality") {
                            readQuality(k, v, fileErrors, p);
                          } else {
                            std::string hint = yaml_read::suggest(name, kProjectKeys);
                            if (hint.empty()) hint = "; it takes " + yaml_read::listOf(kProjectKeys);
                            fileErrors.add(k.Mark(), name, "not a key of a project file" + hint);
                          }
                        });
  if (errors.size() != before) return false;
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(path, ec).parent_path();
  p.contentRoot = folder.lexically_normal().string();
  out = std::move(p);
  return true;
}

}  // namespace prowl
