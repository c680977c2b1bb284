/*
 * Checks a list of project, scene and prefab files and prints their faults without running the
 * game. The arguments are read first, then one project is settled on and loaded as the context for
 * every scene check. Each file is then checked in the order given, and a shared tally of faults
 * and bad files decides the summary and the exit status.
 */
#include "app/validate_command.h"

#include <filesystem>
#include <ostream>

#include "app/data_paths.h"
#include "app/game_runtime.h"
#include "platform/core/log.h"
#include "platform/scene/scene_file.h"

namespace prowl::app {
namespace {

namespace fs = std::filesystem;

// Looks at the last path component alone, without touching the disk: "demo/project.yaml" matches,
// "old-project.yaml" does not.
bool isProjectFile(const std::string& file) { return fs::path(file).filename() == "project.yaml"; }

// Equal spelling matches even if the file does not exist. Otherwise the file system decides, so
// "./project.yaml" equals "project.yaml"; an error there counts as different instead of throwing.
bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return a == b || fs::equivalent(a, b, ec);
}

}  // namespace

void printValidateHelp(std::ostream& out) {
  out << "usage: prowl validate [--project PATH] FILE...\n"
         "\n"
         "Checks scene files, prefab files and project files completely without\n"
         "running them, and prints every fault as \"file:line:column: message\".\n"
         "A FILE named project.yaml, or the one given with --project, is checked as\n"
         "a project file; any other FILE as a scene or prefab file.\n"
         "\n"
         "options:\n"
         "  --project PATH  the project the scene files belong to (default: the\n"
         "                  first FILE named project.yaml, else "
      << defaultProject()
      << ")\n"
         "  -h, --help      show this help\n"
         "\n"
         "exit status: 0 when every file is good (\"N files OK\" is printed), 1 when\n"
         "any file has a fault, 2 on a usage error.\n";
}

int validateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string projectFile;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-h" || a == "--help") {
      printValidateHelp(out);
      return 0;
    }
    if (a == "--project" || a.rfind("--project=", 0) == 0) {
      if (a == "--project") {
        if (i + 1 >= args.size()) {
          err << "prowl validate: option --project needs a value\n";
          return 2;
        }
        projectFile = args[++i];
      } else {
        // 10 is the length of "--project=".
        projectFile = a.substr(10);
      }
      // Catches both "--project=" and an empty separate value; an empty path would otherwise look
      // like no option given.
      if (projectFile.empty()) {
        err << "prowl validate: --project needs a path\n";
        return 2;
      }
      continue;
    }
    // A lone "-" is not an option and goes on as a file name.
    if (a.size() > 1 && a[0] == '-') {
      err << "prowl validate: unknown option " << a << "\n";
      return 2;
    }
    files.push_back(a);
  }
  if (files.empty()) {
    err << "prowl validate: no files given (try: prowl validate --help)\n";
    return 2;
  }
  if (projectFile.empty()) {
    // The first match wins; further project.yaml files are still checked, each on its own.
    for (const std::string& f : files)
      if (isProjectFile(f)) {
        projectFile = f;
        break;
      }
  }
  if (projectFile.empty()) projectFile = defaultProject();

  // Scene files name component classes, which are only known once registered;
  // any log lines say nothing the fault list does not.
  Log::setEcho(false);
  registerRuntimeClasses();

  std::size_t faults = 0, badFiles = 0;
  // Adds every fault but at most one bad file per call, so call it once per file. An empty list
  // changes nothing.
  auto report = [&](const std::vector<SceneError>& errors) {
    for (const SceneError& e : errors) err << e.text() << "\n";
    faults += errors.size();
    if (!errors.empty()) ++badFiles;
  };

  ProjectSettings project;
  std::vector<SceneError> projectErrors;
  // Loaded once here; the faults are held back until the loop reaches the file, which keeps the
  // output in argument order.
  const bool projectGood = loadProject(projectFile, project, projectErrors);
  bool projectListed = false;
  for (const std::string& f : files)
    if (sameFile(f, projectFile)) projectListed = true;
  // A broken project makes every scene check doubtful, so it counts even
  // when it was only the context.
  std::size_t total = files.size();
  // With three scenes and a broken project that was not listed, the total becomes 4. A good
  // unlisted project is not counted.
  if (!projectListed && !projectGood) {
    report(projectErrors);
    ++total;
  }

  std::size_t skipped = 0;
  for (const std::string& f : files) {
    // Must come before the name test: a project given with --project may have any name, and this
    // reuses its loaded result.
    if (sameFile(f, projectFile)) {
      report(projectErrors);
    } else if (isProjectFile(f)) {
      // Discarded after the check; scenes are still validated against the chosen project.
      ProjectSettings other;
      std::vector<SceneError> errors;
      loadProject(f, other, errors);
      report(errors);
    } else if (projectGood) {
      report(validateSceneFile(f, project));
    } else {
      // Skipped files stay in the total but are not counted as bad.
      ++skipped;
    }
  }
  if (skipped > 0)
    err << "prowl validate: " << skipped << " scene " << (skipped == 1 ? "file was" : "files were")
        << " not checked, because the project file " << projectFile << " is bad\n";

  auto countFiles = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); };
  if (faults == 0) {
    out << countFiles(total) << " OK\n";
    return 0;
  }
  err << faults << (faults == 1 ? " fault" : " faults") << " in " << badFiles << " of " << countFiles(total)
      << "\n";
  return 1;
}

}  // namespace prowl::app
