#include "platform/core/project.h"

#include <filesystem>

namespace prowl {

int ProjectSettings::buildIndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < buildOrder.size(); ++i)
    if (buildOrder[i].name == name) return static_cast<int>(i);
  return -1;
}

const SceneEntry* ProjectSettings::find(std::string_view name) const {
  for (const SceneEntry& e : buildOrder)
    if (e.name == name) return &e;
  for (const SceneEntry& e : extraScenes)
    if (e.name == name) return &e;
  return nullptr;
}

std::string ProjectSettings::resolve(const std::string& file) const {
  std::filesystem::path p(file);
  if (p.is_absolute() || contentRoot.empty()) return p.string();
  return (std::filesystem::path(contentRoot) / p).string();
}

}  // namespace prowl
