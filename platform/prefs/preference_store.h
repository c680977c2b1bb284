// Preference store: small integers kept by name across runs (settings,
// unlocks, best scores).
//
// Reads come from an in-memory copy so the game can poll keys every frame;
// every set is committed to an SQLite file before it returns, so a value that
// set() has handed back survives the process being killed at any moment.
// Nothing here throws into the game: a damaged, unreadable or full store is
// reported through Log and the game carries on with what it has in memory.
//
// Not thread-safe: one instance belongs to one thread. Several instances, in
// one process or in several running copies of the game, may share a file;
// each keeps its own in-memory copy and does not see the others' later sets.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace prowl {

class PreferenceStore {
 public:
  // Opens the store file, creating it and its parent folders when missing, and
  // loads every value. Never throws and never discards saved progress:
  //  - a file that is not a preference store (not a database, damaged, a table
  //    of the wrong shape, a value that is not a 32-bit integer) is logged as an
  //    error, renamed aside to "<name>.corrupt-<YYYYmmdd-HHMMSS>" together with
  //    its -wal/-shm/-journal files, and a fresh store is started at `file`;
  //  - a file that cannot be opened, written or moved aside is logged as an
  //    error and left untouched; the store then runs from memory only (holding
  //    the file's values when they could still be read).
  explicit PreferenceStore(std::filesystem::path file);
  // Memory only, nothing is saved.
  PreferenceStore();
  ~PreferenceStore();

  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;
  // The moved-from store is left empty and memory-only.
  PreferenceStore(PreferenceStore&& other) noexcept;
  PreferenceStore& operator=(PreferenceStore&& other) noexcept;

  // $XDG_DATA_HOME/prowl/prefs.sqlite when XDG_DATA_HOME is an absolute path,
  // else $HOME/.local/share/prowl/prefs.sqlite (HOME from the user database
  // when unset). Empty when no home folder can be found at all.
  [[nodiscard]] static std::filesystem::path defaultPath();

  // The value last set under key, 0 when it was never set. Does not allocate.
  [[nodiscard]] int get(std::string_view key) const;
  // Whether key holds a value, which tells a stored 0 from an absent key.
  [[nodiscard]] bool has(std::string_view key) const;
  // Takes effect in memory at once and is committed to the file before
  // returning. A failed write is logged; the value is then kept for this run
  // only and written again by the next set of that key.
  void set(std::string_view key, int value);

  // Every key and value, sorted by key.
  [[nodiscard]] std::vector<std::pair<std::string, int>> all() const;
  // False when sets are not being saved (memory-only store, or the file could
  // not be used).
  [[nodiscard]] bool persistent() const;
  // The file this store was asked to use; empty for a memory-only store.
  [[nodiscard]] const std::filesystem::path& file() const;

 private:
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
  };
  struct Entry {
    int value = 0;
    // Set while the file does not hold this value because its write failed.
    bool unsaved = false;
  };
  using Values = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;

  void attach();
  void close();

  std::filesystem::path file_;
  Values values_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
};

}  // namespace prowl
