// Project settings: the scene build order and the engine's fixed settings.
//
// Loaded from content/project.yaml by the scene module. Build index 0 is the
// splash scene, 1 the main menu "Menu", 2 to 41 "Level01" to "Level40";
// scenes after the build order can be loaded by name only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace prowl {

struct SceneEntry {
  std::string name;
  std::string file;  // absolute, or relative to contentRoot
};

struct ProjectSettings {
  std::string contentRoot;              // folder the scene and prefab paths are relative to
  std::vector<SceneEntry> buildOrder;   // index = build index
  std::vector<SceneEntry> extraScenes;  // loadable by name, build index -1
  double stepSeconds = 0.02;
  int maxStepsPerFrame = 8;
  double maxFrameDelta = 1.0 / 3.0;
  std::vector<std::string> qualityPresets{"Low", "Medium", "High"};
  int defaultQuality = 2;
  // Scene objects built per frame by an asynchronous load.
  int loadObjectsPerFrame = 64;

  // Build index of a scene name, or -1.
  [[nodiscard]] int buildIndexOf(std::string_view name) const;
  // The entry for a name in the build order or the extras, or null.
  [[nodiscard]] const SceneEntry* find(std::string_view name) const;
  [[nodiscard]] std::string resolve(const std::string& file) const;
  // The file that a path written in a scene or prefab names, joined to
  // contentRoot (the working folder when there is none). Empty, with `why`
  // set, when the path is absolute or leads out of that folder, by ".."
  // segments or through a link: a scene must not make the game read (and
  // echo in its errors) files that are not its content.
  [[nodiscard]] std::string contentFile(const std::string& written, std::string& why) const;
  // The file a component's asset field (a look, clips, a controller, a
  // sound, heights, a texture) names, joined to contentRoot; empty, with
  // `why`, when it is absolute or its ".." segments climb out. Links inside
  // the content folder are its owner's and are followed (a project may link
  // in its sounds or controllers); the asset reader reads only regular
  // files and each kind's size cap. In a scene built in code, with no
  // content folder, the path as written.
  [[nodiscard]] std::string assetFile(const std::string& written, std::string& why) const;
};

}  // namespace prowl
