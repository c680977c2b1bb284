// Preference store: small integers kept by name across runs (settings,
// unlocks, best scores).
//
// Reads come from an in-memory copy so the game can poll keys every frame.
// A set is committed to an SQLite file at once when the file is free; while
// another program holds the file's write lock the set waits, in memory,
// for a later frame (retryPending) instead of stalling this one, and the
// store's end waits a bounded time for the last of them. Nothing here throws
// into the game: a damaged, unreadable or full store is reported through Log
// and the game carries on with what it has in memory.
//
// Not thread-safe: one instance belongs to one thread. Several instances, in
// one process or in several running copies of the game, may share a file;
// each keeps its own in-memory copy and does not see the others' later sets,
// except that raise() works on the file's current value, so progress that
// only ever grows is never lowered by a copy holding an older value.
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
  //    its -wal/-shm/-journal/-wal-id files (the name shortened to fit the
  //    file system), and a fresh store is started at `file`;
  //  - a file that cannot be opened, written or moved aside is logged as an
  //    error and left untouched; the store then runs from memory only (holding
  //    the file's values when they could still be read). So is a store whose
  //    file or companions are not regular files of this user (a FIFO, a
  //    link): those are never opened for writing;
  //  - a write-ahead log beside the file that this store did not write (one
  //    of another store, copied or left there) is logged as an error and
  //    renamed aside to "<name>-wal.foreign-<YYYYmmdd-HHMMSS>" before SQLite
  //    could fold it in, while the store's own log (left by a killed run) is
  //    replayed as always. The store tells its own by the salts SQLite writes
  //    at the head of each log, which it notes in "<name>-wal-id" while it
  //    holds the write lock; see noteLog().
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
  // Takes effect in memory at once and is committed to the file when the
  // file is free, else by a later retryPending() or the store's end. A write
  // that fails for another reason is logged and tried again with the next
  // set.
  void set(std::string_view key, int value);
  // Raises key to value when its stored value is lower, read and written in
  // one write transaction against the file as it is now, so a higher value
  // another copy of the game has committed is kept (and taken into memory).
  // True when the value went up: against the file when it could be asked,
  // else against the value in memory (the raise is then pending).
  bool raise(std::string_view key, int value);
  // Removes every key, in memory and, in one transaction, from the file.
  // False with `error` set, and nothing removed, when the file cannot be
  // written now (another program holds its lock, a read-only disk).
  bool clear(std::string& error);
  // Commits the sets that wait for another program's lock. Cheap when none
  // wait; never waits for the lock itself.
  void retryPending();
  // Whether some set is not in the file yet.
  [[nodiscard]] bool pending() const { return pending_ > 0; }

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
    // Set while the file does not hold this value yet.
    bool unsaved = false;
    // The waiting write is a raise: it must not lower what the file holds.
    bool raise = false;
    // What a waiting raise asks for; the value in memory may be higher.
    int raiseTo = 0;
    // The last raise written went above the file's value.
    bool rose = false;
  };
  using Values = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;

  void attach();
  void close();
  // Opens the log record and takes this process's share of the store: an
  // exclusive claim when no other game has the store open, so that a log
  // found beside it cannot be one being written; returns whether it is.
  bool claimRecord();
  // Sets aside a log this store did not write; only while the claim is sole.
  // False when such a log could not be moved, and the store must not open.
  bool setAsideForeignLog();
  // Notes the salts of the log's header in the record when they changed.
  // Called with the write lock held, before a transaction's first write: the
  // header then cannot change under it, and the commit that follows can at
  // most restart the log once, which adds one to the first salt. A log with
  // no commit yet is noted as being started, since the commit draws its
  // salts at random; they are noted once it is done.
  void noteLog();
  // Writes every unsaved entry in one transaction; `busyMs` bounds the wait
  // for another program's lock. False when the entries stay unsaved.
  bool flush(int busyMs);
  void markUnsaved(Entry& entry, bool raise, int raiseTo = 0);

  std::filesystem::path file_;
  Values values_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  int pending_ = 0;
  // The last failure was another program's lock, which passes by itself; a
  // full or read-only disk is only tried again by the next set.
  bool retryEachFrame_ = false;
  // The last write problem logged, so a lasting one is logged once.
  std::string reported_;
  // The open log record ("<name>-wal-id"), holding this process's lock on
  // the store; -1 when there is none.
  int record_ = -1;
  // The salts last noted (SQLite's header bytes 16 to 23); none yet when empty.
  std::string noted_;
};

}  // namespace prowl
