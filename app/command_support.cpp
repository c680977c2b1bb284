/*
 * Turns a file name into a loaded project or script player, or into printed faults and false. Both
 * loaders collect faults in a vector, print one per line and close with a count worded by plural.
 * Memory figures come from Linux's procfs.
 */
#include "app/command_support.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <vector>

namespace prowl::app {

std::string plural(std::size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

bool loadProjectFor(const char* command, const std::string& file, ProjectSettings& project,
                    std::ostream& err) {
  const std::string path = file.empty() ? defaultProject() : file;
  std::vector<SceneError> errors;
  if (loadProject(path, project, errors)) return true;
  for (const SceneError& e : errors) err << e.text() << "\n";
  err << "prowl " << command << ": the project file " << path << " has " << plural(errors.size(), "error")
      << "\n";
  return false;
}

bool loadScriptFor(const char* command, const std::string& file, std::unique_ptr<ScriptPlayer>& player,
                   std::ostream& err) {
  // Succeeds with player untouched, so callers must test the pointer before using it.
  if (file.empty()) return true;
  std::vector<ScriptError> errors;
  Script script = loadScript(file, errors);
  if (!errors.empty()) {
    for (const ScriptError& e : errors) err << e.text() << "\n";
    err << "prowl " << command << ": the run script has " << plural(errors.size(), "error") << "\n";
    return false;
  }
  player = std::make_unique<ScriptPlayer>(std::move(script));
  return true;
}

long processMemoryKiB(const char* field) {
  // The colon makes the match cover the whole field name; for "VmHWM:   2048 kB" strtol then skips
  // the blanks and stops at the unit, giving 2048.
  const std::string prefix = std::string(field) + ":";
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  return 0;
}

}  // namespace prowl::app
