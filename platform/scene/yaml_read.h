// Reading hand-written YAML with designer-facing errors: shared by the scene,
// prefab and project readers. Everything here reports into a FileErrors
// instead of throwing, so one pass can list every fault of a file.
//
// The readers walk a yaml_read::Tree; the YAML::Node forms are kept for
// readers not moved to it yet, and behave the same.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "platform/core/asset_file.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/yaml_tree.h"

namespace prowl::yaml_read {

// The faults of one file; positions are taken from yaml-cpp's 0-based marks.
class FileErrors {
 public:
  FileErrors(std::string file, std::vector<SceneError>& out) : file_(std::move(file)), out_(&out) {}
  void add(const YAML::Mark& at, std::string_view field, std::string message);
  // A fault of the file as a whole (it cannot be opened).
  void addFile(std::string message);
  [[nodiscard]] const std::string& file() const { return file_; }
  [[nodiscard]] std::size_t count() const { return count_; }

 private:
  std::string file_;
  std::vector<SceneError>* out_;
  std::size_t count_ = 0;
};

// Texts held in memory by path, as the readers open it: reading a held path
// reads the held text, and the disk is not asked. For a program that reads
// the same files over and over in one run (the fuzz targets read a level
// and its prefabs thousands of times a second); the game holds none.
void holdText(const std::string& path, std::string text);
void dropHeldTexts();

// Reads and parses a file (or its held text); false (with the fault
// reported) when it cannot be opened or is not valid YAML.
bool loadFile(const std::string& path, FileErrors& errors, Tree& out);
// With `kind`, the file is one of the assets (a look, a clip file, a
// controller) and is held to that kind's size cap.
bool loadFile(const std::string& path, FileErrors& errors, YAML::Node& out,
              std::optional<AssetKind> kind = std::nullopt);
// YAML::Load, after refusing what a Tree refuses: yaml-cpp shares an alias's
// node as well, but a walk over its nodes visits every use, so a short file
// of aliases naming aliases would take minutes and gigabytes to read. Throws
// what YAML::Load throws.
YAML::Node loadNodes(const std::string& text);

// Where to point at a value: an empty value ("speed:" and nothing after it)
// has the mark of whatever follows, so such values point at their key instead.
YAML::Mark valueMark(Node key, Node value);
YAML::Mark valueMark(const YAML::Node& key, const YAML::Node& value);

// How a value reads in an error: "\"fast\"", "a list", "a map" or "nothing".
std::string describe(Node value);
std::string describe(const YAML::Node& value);

// Calls fn(name, key, value) for each entry of a map, in file order. A key
// given twice is reported (the first one counts); so are keys that are not
// plain text.
template <class Fn>
void forEachKey(Node map, FileErrors& errors, Fn&& fn);
template <class Fn>
void forEachKey(const YAML::Node& map, FileErrors& errors, Fn&& fn);

// Scalar conversions; nullopt when the text is not one.
std::optional<bool> parseBool(std::string_view text);
std::optional<int> parseInt(std::string_view text);
std::optional<double> parseNumber(std::string_view text);  // finite only

// " (did you mean \"speed\"?)" when a candidate is a likely misspelling of
// `word`, else "".
std::string suggest(std::string_view word, const std::vector<std::string_view>& candidates);

// "\"a\", \"b\" or \"c\"" for listing what is allowed.
std::string listOf(const std::vector<std::string_view>& names);

// ---- template definition

void reportDuplicateKey(FileErrors& errors, Node key, Node first);
void reportDuplicateKey(FileErrors& errors, const YAML::Node& key, const YAML::Mark& first);

template <class Fn>
void forEachKey(Node map, FileErrors& errors, Fn&& fn) {
  const EntryRange entries = map.entries();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    const Entry e = *it;
    if (!e.key.isScalar()) {
      errors.add(e.key.mark(), "", "a key must be a plain name, got " + describe(e.key));
      continue;
    }
    // The earlier entries are the keys already seen: maps are short, and
    // this needs no list of its own.
    const std::string_view name = e.key.scalar();
    bool duplicate = false;
    for (auto before = entries.begin(); before != it; ++before) {
      const Node k = (*before).key;
      if (k.isScalar() && k.scalar() == name) {
        reportDuplicateKey(errors, e.key, k);
        duplicate = true;
        break;
      }
    }
    if (!duplicate) fn(name, e.key, e.value);
  }
}

template <class Fn>
void forEachKey(const YAML::Node& map, FileErrors& errors, Fn&& fn) {
  std::vector<std::pair<std::string, YAML::Mark>> seen;
  for (auto it = map.begin(); it != map.end(); ++it) {
    // Copies: the iterator hands out a temporary pair.
    const YAML::Node key = it->first;
    const YAML::Node value = it->second;
    if (!key.IsScalar()) {
      errors.add(key.Mark(), "", "a key must be a plain name, got " + describe(key));
      continue;
    }
    bool duplicate = false;
    for (const auto& [name, mark] : seen)
      if (name == key.Scalar()) {
        reportDuplicateKey(errors, key, mark);
        duplicate = true;
        break;
      }
    if (duplicate) continue;
    seen.emplace_back(key.Scalar(), key.Mark());
    fn(key.Scalar(), key, value);
  }
}

}  // namespace prowl::yaml_read
