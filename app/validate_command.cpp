#include "app/validate_command.h"

#include <filesystem>
#include <ostream>

#include "app/data_paths.h"
#include "app/game_runtime.h"
#include "platform/anim/animation_controller.h"
#include "platform/anim/body_look.h"
#include "platform/anim/rig_clips.h"
#include "platform/core/asset_file.h"
#include "platform/core/log.h"
#include "platform/render/gl/shape_rules.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/yaml_read.h"

namespace prowl::app {
namespace {

namespace fs = std::filesystem;

// The keys of a file's root map, in file order; none when it is no map.
// For files whose name does not say their kind.
std::vector<std::string> rootKeys(const std::string& file) {
  std::vector<SceneError> ignored;
  yaml_read::FileErrors errors(file, ignored);
  yaml_read::Tree tree;
  std::vector<std::string> keys;
  if (!yaml_read::loadFile(file, errors, tree) || !tree.root().isMap()) return keys;
  for (const yaml_read::Entry e : tree.root().entries())
    if (e.key.isScalar()) keys.emplace_back(e.key.scalar());
  return keys;
}

bool has(const std::vector<std::string>& keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// project.yaml by name; any other file by its keys: a build order and no
// objects.
bool isProjectFile(const std::string& file) {
  if (fs::path(file).filename() == "project.yaml") return true;
  const auto keys = rootKeys(file);
  return has(keys, "buildOrder") && !has(keys, "objects") && !has(keys, "prefab");
}

// A controller is a map of "parameters:" and "layers:", where a scene has
// "objects:" and a prefab "prefab:"; a file too broken to tell is taken by
// its folder, anim/, where controllers live.
bool isControllerFile(const std::string& file) {
  if (fs::path(file).parent_path().filename() == "anim") return true;
  const auto keys = rootKeys(file);
  return has(keys, "layers") && !has(keys, "objects") && !has(keys, "prefab");
}

// A body look (looks/, or "bodyLength:") and a rig's clips (clips/): the
// files the animation layer reads beside the controllers.
bool isLookFile(const std::string& file) {
  if (fs::path(file).parent_path().filename() == "looks") return true;
  const auto keys = rootKeys(file);
  return has(keys, "bodyLength") && !has(keys, "objects") && !has(keys, "prefab");
}
bool isClipsFile(const std::string& file) { return fs::path(file).parent_path().filename() == "clips"; }

// The renderer's rules for objects without a look sit among the looks.
bool isShapeRulesFile(const std::string& file) {
  if (fs::path(file).filename() == "shapes.yaml") return true;
  const auto keys = rootKeys(file);
  return (has(keys, "tags") || has(keys, "groups")) && !has(keys, "bodyLength") && !has(keys, "objects");
}

std::vector<SceneError> checkLookFile(const std::string& file, bool shapeRules) {
  std::vector<SceneError> errors;
  std::string text, error;
  if (!readAsset(file, AssetKind::Look, text, error)) {
    errors.push_back({file, 0, 0, "", error});
    return errors;
  }
  if (shapeRules)
    parseShapeRules(text, file, errors);
  else
    parseBodyLook(text, file, errors);
  return errors;
}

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
         "Checks scene files, prefab files, animation controllers and project files\n"
         "completely without running them, and prints every fault as\n"
         "\"file:line:column: message\". A FILE named project.yaml or with\n"
         "\"buildOrder:\" and no \"objects:\", or the one given with --project, is\n"
         "checked as a project file; a FILE in a folder anim/, or\n"
         "one with \"layers:\" and no \"objects:\", as an animation controller; a\n"
         "FILE in looks/ or clips/ as a body look or a rig's clips; any other FILE\n"
         "as a scene or prefab file.\n"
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
      if (!projectFile.empty()) {
        err << "prowl validate: option --project is given twice\n";
        return 2;
      }
      if (a == "--project") {
        if (i + 1 >= args.size()) {
          err << "prowl validate: option --project needs a value\n";
          return 2;
        }
        projectFile = args[++i];
      } else {
        projectFile = a.substr(10);
      }
      if (projectFile.empty()) {
        err << "prowl validate: --project needs a path\n";
        return 2;
      }
      continue;
    }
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
  auto report = [&](const std::vector<SceneError>& errors) {
    for (const SceneError& e : errors) err << e.text() << "\n";
    faults += errors.size();
    if (!errors.empty()) ++badFiles;
  };

  ProjectSettings project;
  std::vector<SceneError> projectErrors;
  const bool projectGood = loadProject(projectFile, project, projectErrors);
  bool projectListed = false;
  for (const std::string& f : files)
    if (sameFile(f, projectFile)) projectListed = true;
  // A broken project makes every scene check doubtful, so it counts even
  // when it was only the context.
  std::size_t total = files.size();
  if (!projectListed && !projectGood) {
    report(projectErrors);
    ++total;
  }

  std::size_t skipped = 0;
  for (const std::string& f : files) {
    if (sameFile(f, projectFile)) {
      report(projectErrors);
    } else if (isProjectFile(f)) {
      ProjectSettings other;
      std::vector<SceneError> errors;
      loadProject(f, other, errors);
      report(errors);
    } else if (isShapeRulesFile(f)) {
      report(checkLookFile(f, true));
    } else if (isLookFile(f)) {
      report(checkLookFile(f, false));
    } else if (isClipsFile(f)) {
      std::vector<SceneError> errors;
      loadRigClipsFile(f, errors);
      report(errors);
    } else if (isControllerFile(f)) {
      std::vector<SceneError> errors;
      loadControllerFile(f, errors);
      report(errors);
    } else if (projectGood) {
      report(validateSceneFile(f, project));
    } else {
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
