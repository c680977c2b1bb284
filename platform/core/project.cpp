/*
 * Looks up scenes by name and turns paths written in content into paths under the content folder.
 * The two checked forms differ in strictness: contentFile also resolves links and refuses one that
 * leads outside, while assetFile judges the path text alone. Both refuse by returning an empty
 * string with the reason in why, which is left untouched on success.
 */
#include "platform/core/project.h"

#include <filesystem>
#include <iterator>

namespace prowl {
namespace fs = std::filesystem;

namespace {

// Compares whole path elements, so /g/content2 is not inside /g/content, as a plain text prefix
// test would have it. The root counts as inside itself.
bool inside(const fs::path& file, const fs::path& root) {
  auto f = file.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++f) {
    // A trailing separator leaves an empty last element.
    if (r->empty() && std::next(r) == root.end()) break;
    if (f == file.end() || *f != *r) return false;
  }
  return true;
}

}  // namespace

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

std::string ProjectSettings::contentFile(const std::string& written, std::string& why) const {
  const fs::path path(written);
  if (path.is_absolute()) {
    why = "is an absolute path; content paths are relative to the content folder";
    return {};
  }
  const fs::path root = contentRoot.empty() ? fs::path(".") : fs::path(contentRoot);
  std::error_code ec;
  const fs::path rootAbsolute = fs::absolute(root, ec).lexically_normal();
  // Folding ".." first lets the element test see the real target: under /g/content, a/../../x
  // becomes /g/x and is refused.
  const fs::path joined = (rootAbsolute / path).lexically_normal();
  if (ec || !inside(joined, rootAbsolute)) {
    why = "leads out of the content folder";
    return {};
  }
  // Links are followed as far as the file exists; where they lead counts.
  const fs::path rootReal = fs::weakly_canonical(rootAbsolute, ec);
  // Both sides are resolved, so a content folder that is itself reached through a link still
  // matches its files.
  const fs::path real = ec ? fs::path() : fs::weakly_canonical(joined, ec);
  if (ec || !inside(real, rootReal)) {
    why = "leads out of the content folder through a link";
    return {};
  }
  return (root / path).string();
}

std::string ProjectSettings::assetFile(const std::string& written, std::string& why) const {
  if (contentRoot.empty()) return written;
  const fs::path path(written);
  if (path.is_absolute()) {
    why = "is an absolute path; content paths are relative to the content folder";
    return {};
  }
  std::error_code ec;
  const fs::path rootAbsolute = fs::absolute(contentRoot, ec).lexically_normal();
  if (ec || !inside((rootAbsolute / path).lexically_normal(), rootAbsolute)) {
    why = "leads out of the content folder";
    return {};
  }
  return (fs::path(contentRoot) / path).string();
}

}  // namespace prowl
