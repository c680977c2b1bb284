// Which built-in shape the renderer gives an object that carries colliders
// but no look of its own: water, a tree, a rock or a puddle, chosen by the
// object's tag or by the name of a group it sits under. The rules are the
// project's content (looks/shapes.yaml under the content root), so the
// renderer knows no tag or group name of its own; without the file nothing
// gets a built-in shape.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/scene_file.h"

namespace prowl {

class SceneObject;

enum class ShapeKind { None, Water, Tree, Rock, Puddle };

struct ShapeRules {
  std::vector<std::pair<std::string, ShapeKind>> tags;
  std::vector<std::pair<std::string, ShapeKind>> groups;  // by the name of any ancestor
  Color puddle{0.45f, 0.02f, 0.02f, 1};

  // Tags first, then the nearest group.
  [[nodiscard]] ShapeKind kindOf(const SceneObject& o) const;
};

// Parses rules text; `file` names it in errors. Every fault goes to `errors`;
// what could be read is kept.
ShapeRules parseShapeRules(std::string_view text, const std::string& file, std::vector<SceneError>& errors);
// The rules of a file; a missing file gives no rules, faults are logged.
ShapeRules loadShapeRules(const std::string& path);

}  // namespace prowl
