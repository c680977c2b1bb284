/*
 * Reads a YAML map of tag and group names into two ordered lists of name and shape pairs, then
 * looks a scene object up in them. Parsing from text and loading from a path share one reader, and
 * a null text pointer tells it to work from the path. The reader gathers faults in a list and goes
 * on with the next entry; the path version logs them, while the text version leaves them to its
 * caller.
 */
#include "platform/render/gl/shape_rules.h"

#include <filesystem>

#include "platform/anim/rig_yaml.h"
#include "platform/core/log.h"
#include "platform/core/object.h"

namespace prowl {

ShapeKind ShapeRules::kindOf(const SceneObject& o) const {
  // List order decides, so an object matching two listed tags takes the shape of the earlier one.
  for (const auto& [tag, kind] : tags)
    if (o.compareTag(tag)) return kind;
  // Starts at the parent, so an object's own name doesn't count as a group. Ancestors are the
  // outer loop: under Forest/Rocks the rule for Rocks wins even when Forest is listed first.
  for (const SceneObject* a = o.parent(); a; a = a->parent())
    for (const auto& [group, kind] : groups)
      if (a->name() == group) return kind;
  return ShapeKind::None;
}

namespace {

const std::vector<std::string_view> kKeys{"tags", "groups", "puddleColor"};
// Same order as ShapeKind without its leading None, since read() turns a position here into the
// enum value.
const std::vector<std::string_view> kKinds{"water", "tree", "rock", "puddle"};

ShapeRules read(const std::string* text, const std::string& file, std::vector<SceneError>& errors) {
  ShapeRules rules;
  yaml_read::FileErrors fe(file, errors);
  YAML::Node root;
  if (!rig_yaml::load(fe, text, file, AssetKind::Look, root)) return rules;
  if (!root.IsMap()) {
    fe.add(root.Mark(), "", "expected a map with \"tags\" and \"groups\", got " + yaml_read::describe(root));
    return rules;
  }
  yaml_read::forEachKey(
      root, fe, [&](const std::string& name, const YAML::Node& key, const YAML::Node& value) {
        if (name == "puddleColor") {
          if (auto c = rig_yaml::color(fe, key, value)) rules.puddle = *c;
          return;
        }
        if (name != "tags" && name != "groups")
          return rig_yaml::unknownKey(fe, key, kKeys, "the shape rules");
        if (!value.IsMap()) {
          fe.add(
              yaml_read::valueMark(key, value), name,
              "expected a map of names to shapes such as {Water: water}, got " + yaml_read::describe(value));
          return;
        }
        auto& list = name == "tags" ? rules.tags : rules.groups;
        yaml_read::forEachKey(value, fe,
                              [&](const std::string& entry, const YAML::Node& k, const YAML::Node& v) {
                                // Adding one steps over None: "rock" is at index 2 and becomes 3,
                                // ShapeKind::Rock. A value that gives no choice adds no rule, and
                                // its neighbours are still read.
                                if (auto c = rig_yaml::choice(fe, k, v, kKinds))
                                  list.emplace_back(entry, static_cast<ShapeKind>(*c + 1));
                              });
      });
  return rules;
}

}  // namespace

ShapeRules parseShapeRules(std::string_view text, const std::string& file, std::vector<SceneError>& errors) {
  const std::string copy(text);
  return read(&copy, file, errors);
}

ShapeRules loadShapeRules(const std::string& path) {
  std::error_code ec;
  // With the error code, exists() returns false rather than throwing, so a path that can't be
  // examined counts as a missing file.
  if (path.empty() || !std::filesystem::exists(path, ec)) return {};
  std::vector<SceneError> errors;
  ShapeRules rules = read(nullptr, path, errors);
  for (const SceneError& e : errors) Log::error(e.text());
  return rules;
}

}  // namespace prowl
