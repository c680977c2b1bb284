// Scene files and prefab files: the hand-edited YAML that levels are made of
// (the format is described in docs/scene-files.md).
//
// Loading is all or nothing: a file is read and checked completely, every
// fault is reported, and a Scene is produced only when there were none. The
// scene comes back detached, so no component hook has run when these return;
// the engine runs them when it activates the scene.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/project.h"
#include "platform/core/scene.h"

namespace prowl {

// The most a scene or prefab file may ask for. Far beyond these a level
// would spend the machine's memory or outrun float arithmetic (and the
// navigation build with it); every shipped level stays far inside them.
namespace scene_limits {
// Objects in one scene (or one prefab read on its own) after every prefab
// instance in it is expanded, counted before any is expanded.
inline constexpr std::size_t kObjects = 100000;
// Metres from the origin, on each axis, of an object's position.
inline constexpr double kCoordinate = 10000;
// Either way, of every other number (rotations, scales, fields).
inline constexpr double kNumber = 1e6;
}  // namespace scene_limits

// One fault in a scene, prefab or project file.
struct SceneError {
  std::string file;  // the file as opened (content root joined with the written path)
  int line = 0;      // 1-based; 0 when the fault is the file as a whole (it cannot be opened)
  int column = 0;    // 1-based
  // What the fault is about: "Class.field" for a component field, a key such
  // as "position" or "prefab" for the rest, empty for the file as a whole.
  std::string field;
  std::string message;

  // "file:line:column: field "speed" of Spinner: expected a number, got "fast"";
  // a plain key reads ""position": ...", and an empty field adds nothing.
  [[nodiscard]] std::string text() const;
};

// Reads a scene file into a detached Scene named `sceneName` (build index
// `buildIndex`, -1 for scenes outside the build order). Prefab paths are
// relative to project.contentRoot. On any fault returns null with every fault
// in `errors` (sorted by file, then position).
std::unique_ptr<Scene> loadSceneFile(const std::string& path, const std::string& sceneName, int buildIndex,
                                     const ProjectSettings& project, std::vector<SceneError>& errors);

// Checks a scene file or a prefab file (told apart by their top-level key)
// without building anything; returns every fault, none when the file is good.
// A scene file that the project lists is checked under its project name.
std::vector<SceneError> validateSceneFile(const std::string& path, const ProjectSettings& project);

// Reads the project file (content/project.yaml) into `out`, whose contentRoot
// becomes the file's folder. Keys left out keep their ProjectSettings
// defaults. False, with every fault in `errors`, when the file is bad; `out`
// is then left as it was.
bool loadProject(const std::string& path, ProjectSettings& out, std::vector<SceneError>& errors);

}  // namespace prowl
