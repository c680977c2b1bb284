// Where the program finds what it ships with: the content folder (project,
// scenes, prefabs, controllers, sounds), the fonts and the levels'
// navigation meshes made at build time.
//
// They live in one data folder, `share/prowl/` beside the program's own
// `bin/` (or `app/`) folder, so an installed copy and a build tree behave
// alike and nothing depends on where the sources were: the build writes
// `<build>/share/prowl/` with links into the source tree, so a designer's
// edit still shows on the next run without a rebuild. The variable
// PROWL_DATA_DIR names another data folder and wins over both.
#pragma once

#include <filesystem>
#include <string>

namespace prowl::app {

// The data folder: PROWL_DATA_DIR when set and not empty, else
// `<folder of the executable>/../share/prowl`. Found once, then kept.
const std::filesystem::path& dataFolder();
// dataFolder()/content/project.yaml
std::string defaultProject();
// dataFolder()/fonts/<name>
std::string fontFile(const std::string& name);
// dataFolder()/navmesh: written by the build, not linked to the sources.
std::string shippedNavMeshFolder();

}  // namespace prowl::app
