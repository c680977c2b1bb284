#include "app/data_paths.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace prowl::app {

namespace {

std::filesystem::path findDataFolder() {
  namespace fs = std::filesystem;
  if (const char* set = std::getenv("PROWL_DATA_DIR"); set && *set) return fs::path(set);
  // /proc/self/exe names the program even when it was started through a link
  // or from another folder; argv[0] would not.
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::path("share/prowl");
  return (exe.parent_path().parent_path() / "share" / "prowl").lexically_normal();
}

}  // namespace

const std::filesystem::path& dataFolder() {
  static const std::filesystem::path folder = findDataFolder();
  return folder;
}

std::string defaultProject() { return (dataFolder() / "content" / "project.yaml").string(); }

std::string fontFile(const std::string& name) { return (dataFolder() / "fonts" / name).string(); }

std::string shippedNavMeshFolder() { return (dataFolder() / "navmesh").string(); }

}  // namespace prowl::app
