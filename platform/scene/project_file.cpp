/*
 * Reads the project file into a fresh ProjectSettings and hands it over in one move once the whole
 * file has passed. loadProject goes through the top-level keys once and gives each value to a
 * reader for its kind; the readers report faults instead of stopping, so one run can show several.
 * Entries of both scene lists share one table of names, which makes a scene name unique across the
 * project. The default quality and the need for a start scene depend on other keys, so they are
 * judged after the keys have been read, in whatever order the file has them.
 */
#include <cstdio>
#include <filesystem>

#include "platform/scene/scene_file.h"
#include "platform/scene/yaml_read.h"

namespace prowl {
namespace {

using yaml_read::describe;
using yaml_read::FileErrors;
using yaml_read::Node;
using yaml_read::valueMark;

// Serves the messages for an unknown key. The comparisons in loadProject do the recognising, so a
// new key has to be added in both places.
const std::vector<std::string_view> kProjectKeys{"buildOrder",         "extraScenes",   "stepSeconds",
                                                 "maxStepsPerFrame",   "maxFrameDelta", "quality",
                                                 "loadObjectsPerFrame"};

// Built by appending: GCC 12 at -O3 takes the insert at the front that
// `"\"" + std::string(name)` makes for an overlapping copy (-Wrestrict).
std::string quotedName(std::string_view name) {
  std::string out(1, '"');
  out += name;
  out += '"';
  return out;
}

// Seconds are a number or a fraction such as 1/3, which no decimal writes exactly.
std::optional<double> parseSeconds(std::string_view text) {
  // 1/3 splits at the slash into 1 and 3 and gives 0.333...; 1/0 gives nothing rather than
  // infinity, and so does a fraction with either half unreadable.
  if (std::size_t slash = text.find('/'); slash != std::string_view::npos) {
    auto num = yaml_read::parseNumber(text.substr(0, slash));
    auto den = yaml_read::parseNumber(text.substr(slash + 1));
    if (!num || !den || *den == 0) return std::nullopt;
    return *num / *den;
  }
  return yaml_read::parseNumber(text);
}

// Bounds that keep a frame's fixed steps few: a tiny step or a huge step
// cap lets one frame run millions of physics steps.
constexpr double kMinStepSeconds = 0.001;
constexpr double kMaxStepSeconds = 1;
// stepSeconds and maxFrameDelta share the lower bound but not the upper one: 5 seconds is refused
// as a step and accepted as a frame delta.
constexpr double kMaxFrameDeltaSeconds = 10;
constexpr int kMaxStepsPerFrameLimit = 100;
constexpr int kMaxLoadObjectsPerFrame = 1000000;

// Writes to out on success alone, so a faulty value leaves the default there. Zero and negative
// numbers get the same message as text that is no number; a positive number out of range gets one
// that names the bounds. As stepSeconds, 0.0005 passes the first test and fails the second.
void readSeconds(Node key, Node value, FileErrors& errors, double low, double high, double& out) {
  auto s = value.isScalar() ? parseSeconds(value.scalar()) : std::nullopt;
  if (!s || *s <= 0) {
    errors.add(valueMark(key, value), key.scalar(),
               "expected a positive number of seconds (such as 0.02 or 1/3), got " + describe(value));
    return;
  }
  if (*s < low || *s > high) {
    char range[64];
    // %g drops trailing zeros, so the text reads "from 0.001 to 1", where std::to_string would
    // write 0.001000 and 1.000000.
    std::snprintf(range, sizeof range, "from %g to %g", low, high);
    errors.add(valueMark(key, value), key.scalar(),
               std::string("expected a number of seconds ") + range + ", got " + describe(value));
    return;
  }
  out = *s;
}

// Both ends are included: for maxStepsPerFrame 1 and 100 pass, while 0 and 101 are reported and
// leave out unchanged.
void readCount(Node key, Node value, FileErrors& errors, int min, int max, int& out) {
  auto i = value.isScalar() ? yaml_read::parseInt(value.scalar()) : std::nullopt;
  if (!i || *i < min || *i > max) {
    errors.add(valueMark(key, value), key.scalar(),
               "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                   ", got " + describe(value));
    return;
  }
  out = *i;
}

// A scene that is listed but cannot be read would only fail when the game
// first loads it, which may be an hour into play.
void checkSceneFile(const std::filesystem::path& folder, const std::string& file, Node at, FileErrors& errors,
                    const std::string& label) {
  std::filesystem::path p(file);
  if (!p.is_absolute()) p = folder / p;
  // With an error code, status does not throw. A path that cannot be examined comes back with no
  // known type, which exists() counts as missing, so it gets the first message below. Links are
  // followed, so a link to a regular file passes.
  std::error_code ec;
  const auto status = std::filesystem::status(p, ec);
  if (!std::filesystem::exists(status))
    errors.add(at.mark(), label, "no scene file \"" + file + "\" (looked for " + p.string() + ")");
  else if (!std::filesystem::is_regular_file(status))
    errors.add(at.mark(), label,
               "the scene file \"" + file + "\" (" + p.string() + ") is not a regular file");
}

// Appends the entries that pass to out and their names to names. A bad entry is reported and
// skipped, and the ones after it are still checked.
void readScenes(Node key, Node list, FileErrors& errors, const std::filesystem::path& folder,
                std::vector<SceneEntry>& out, std::vector<std::pair<std::string, YAML::Mark>>& names) {
  const std::string label(key.scalar());
  // A key with nothing after it is let through as an empty list. That is fine for extraScenes; for
  // buildOrder, loadProject reports the empty result.
  if (!list.isSequence() && !list.isNull()) {
    errors.add(valueMark(key, list), label,
               "expected a list of {name: Scene, file: scenes/Scene.yaml}, got " + describe(list));
    return;
  }
  for (Node item : list.items()) {
    if (!item.isMap()) {
      errors.add(item.mark(), label,
                 "expected {name: Scene, file: scenes/Scene.yaml}, got " + describe(item));
      continue;
    }
    SceneEntry entry;
    // A return inside the lambda leaves one key, not the entry, so this flag carries the failure
    // out. The entry's other keys are still checked before it is dropped.
    bool ok = true;
    yaml_read::forEachKey(item, errors, [&](std::string_view name, Node k, Node v) {
      if (name != "name" && name != "file") {
        errors.add(k.mark(), label,
                   quotedName(name) + " is not a key of a scene entry; it takes \"name\" and \"file\"");
        ok = false;
        return;
      }
      if (!v.isScalar() || v.scalar().empty()) {
        errors.add(valueMark(k, v), label,
                   "expected the scene's " + std::string(name) + ", got " + describe(v));
        ok = false;
        return;
      }
      (name == "name" ? entry.name : entry.file) = v.scalar();
    });
    if (!ok) continue;
    // An empty value has already cleared ok, so an empty string here means that the key was not
    // written at all.
    if (entry.name.empty() || entry.file.empty()) {
      errors.add(item.mark(), label, "a scene entry needs both \"name\" and \"file\"");
      continue;
    }
    bool duplicate = false;
    for (const auto& [name, mark] : names)
      if (name == entry.name) {
        // YAML marks count lines from 0, hence the 1 added for the reader. The names kept so far
        // are all different, so at most one of them matches.
        errors.add(item.find("name").value_or(Node()).mark(), label,
                   "the scene name \"" + name + "\" is used twice (first on line " +
                       std::to_string(mark.line + 1) + ")");
        duplicate = true;
      }
    if (duplicate) continue;
    // An entry whose file is missing is still kept, so that a later use of its name is caught too.
    // The reported fault is enough to make loadProject fail.
    checkSceneFile(folder, entry.file, item.find("file").value_or(Node()), errors, label);
    // The name is copied here before the next line moves the entry away. Its mark lets a later
    // duplicate point back to this place.
    names.emplace_back(entry.name, item.find("name").value_or(Node()).mark());
    out.push_back(std::move(entry));
  }
}

void readQuality(Node key, Node map, FileErrors& errors, ProjectSettings& out) {
  if (!map.isMap()) {
    errors.add(valueMark(key, map), "quality",
               "expected {presets: [Low, ...], default: 0}, got " + describe(map));
    return;
  }
  // The default is held back until the whole map is read, since it may be written before the
  // presets that it indexes.
  Node defaultKey, defaultValue;
  bool hasDefault = false;
  yaml_read::forEachKey(map, errors, [&](std::string_view name, Node k, Node v) {
    if (name == "presets") {
      if (!v.isSequence()) {
        errors.add(valueMark(k, v), "quality", "expected a list of preset names, got " + describe(v));
        return;
      }
      if (v.size() == 0) {
        errors.add(valueMark(k, v), "quality",
                   "presets: expected at least one preset name, got an empty list");
        return;
      }
      // The file's list replaces the presets that ProjectSettings starts with; it does not extend
      // them.
      out.qualityPresets.clear();
      for (Node p : v.items()) {
        if (!p.isScalar() || p.scalar().empty()) {
          errors.add(p.mark(), "quality", "expected a preset name, got " + describe(p));
        } else {
          out.qualityPresets.emplace_back(p.scalar());
        }
      }
    } else if (name == "default") {
      hasDefault = true;
      defaultKey = k;
      defaultValue = v;
    } else {
      errors.add(k.mark(), "quality",
                 quotedName(name) + " is not a key of quality; it takes \"presets\" and \"default\"");
    }
  });
  if (!hasDefault) return;
  auto i = defaultValue.isScalar() ? yaml_read::parseInt(defaultValue.scalar()) : std::nullopt;
  // Counts the file's presets, or the built-in ones when the file lists none. With [Low, High] the
  // count is 2, so 0 and 1 pass and 2 is refused.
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
  // The caller's vector may already hold faults, and new ones are appended to it. Success is
  // therefore judged by growth from this size, not by emptiness.
  const std::size_t before = errors.size();
  FileErrors fileErrors(path, errors);
  yaml_read::Tree tree;
  if (!yaml_read::loadFile(path, fileErrors, tree)) return false;
  const Node root = tree.root();
  if (!root.isMap()) {
    fileErrors.add(
        root.mark(), "",
        "a project file is a map with \"buildOrder:\" and the engine settings, got " + describe(root));
    return false;
  }
  ProjectSettings p;
  std::error_code ec;
  // The path is made absolute first because a bare "project.yaml" has an empty parent path.
  // Normalising then folds "." and "..", so /game/tools/../content/project.yaml gives
  // /game/content.
  const std::filesystem::path folder = std::filesystem::absolute(path, ec).parent_path().lexically_normal();
  std::vector<std::pair<std::string, YAML::Mark>> names;
  Node buildOrderKey;
  // Tells a missing key from an empty list, which get different messages. The one for an empty
  // list is held back when any fault was found, since its entries may have been refused rather
  // than left out.
  bool hasBuildOrder = false;
  yaml_read::forEachKey(root, fileErrors, [&](std::string_view name, Node k, Node v) {
    if (name == "buildOrder") {
      hasBuildOrder = true;
      buildOrderKey = k;
      readScenes(k, v, fileErrors, folder, p.buildOrder, names);
    } else if (name == "extraScenes") {
      readScenes(k, v, fileErrors, folder, p.extraScenes, names);
    } else if (name == "stepSeconds") {
      readSeconds(k, v, fileErrors, kMinStepSeconds, kMaxStepSeconds, p.stepSeconds);
    } else if (name == "maxFrameDelta") {
      readSeconds(k, v, fileErrors, kMinStepSeconds, kMaxFrameDeltaSeconds, p.maxFrameDelta);
    } else if (name == "maxStepsPerFrame") {
      readCount(k, v, fileErrors, 1, kMaxStepsPerFrameLimit, p.maxStepsPerFrame);
    } else if (name == "loadObjectsPerFrame") {
      readCount(k, v, fileErrors, 1, kMaxLoadObjectsPerFrame, p.loadObjectsPerFrame);
    } else if (name == "quality") {
      readQuality(k, v, fileErrors, p);
    } else {
      // A likely misspelling gets a suggestion; when there is none to make, the message lists the
      // keys that exist.
      std::string hint = yaml_read::suggest(name, kProjectKeys);
      if (hint.empty()) hint = "; it takes " + yaml_read::listOf(kProjectKeys);
      fileErrors.add(k.mark(), name, "not a key of a project file" + hint);
    }
  });
  // The game starts at build index 0; with nothing there it has no start.
  if (!hasBuildOrder)
    fileErrors.add(root.mark(), "buildOrder",
                   "a project file needs a build order (buildOrder:) of its scenes");
  else if (p.buildOrder.empty() && errors.size() == before)
    fileErrors.add(buildOrderKey.mark(), "buildOrder",
                   "the build order lists no scene; it needs at least one");
  if (errors.size() != before) return false;
  p.contentRoot = folder.string();
  out = std::move(p);
  return true;
}

}  // namespace prowl
