#include "platform/prefs/preference_store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/core/browser_storage.h"
#include "platform/core/log.h"

namespace prowl {
namespace fs = std::filesystem;

namespace {

// Opening may wait this long for another running copy of the game creating
// or committing to the file, short enough that a wedged copy does not keep
// this one from starting.
constexpr int kBusyTimeoutMs = 5000;
// The store's end waits this long for a lock to save what is still pending;
// longer would keep a closing game on screen.
constexpr int kExitWaitMs = 3000;
constexpr int kClearWaitMs = 1000;

enum class Verdict { Ok, ReadOnly, Corrupt, Unusable };

struct Opened {
  Verdict verdict = Verdict::Ok;
  std::string problem;  // completes "preference store <file> ..."
  std::vector<std::pair<std::string, int>> values;
  sqlite3* db = nullptr;  // only for Ok
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* select = nullptr;
};

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : rc_(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr)) {}
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  [[nodiscard]] int prepared() const { return rc_; }
  int step() { return sqlite3_step(stmt_); }
  [[nodiscard]] std::string text(int column) const {
    // Keys are bound with their length, so they may hold NUL bytes.
    const unsigned char* t = sqlite3_column_text(stmt_, column);
    return t ? std::string(reinterpret_cast<const char*>(t),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
  }
  [[nodiscard]] sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

bool sameWord(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::toupper(static_cast<unsigned char>(x)) == y; });
}

// Only SQLite's own damage codes mean the file is bad; anything else (locks,
// permissions, I/O) may be passing, and moving a healthy file aside for it
// would lose a player's progress.
Opened failure(sqlite3* db, int rc) {
  Opened out;
  const int primary = rc & 0xff;
  if (primary == SQLITE_NOTADB) {
    out.verdict = Verdict::Corrupt;
    out.problem = "is not a database";
  } else if (primary == SQLITE_CORRUPT) {
    out.verdict = Verdict::Corrupt;
    out.problem = std::string("is damaged (") + sqlite3_errmsg(db) + ")";
  } else {
    out.verdict = Verdict::Unusable;
    out.problem = std::string("cannot be used (") + sqlite3_errmsg(db) + ")";
  }
  return out;
}

Opened corrupt(std::string problem) {
  Opened out;
  out.verdict = Verdict::Corrupt;
  out.problem = std::move(problem);
  return out;
}

// Reads and checks everything in the file without writing to it.
Opened inspect(sqlite3* db) {
  // One read transaction, so that another copy of the game creating the
  // store meanwhile is seen either not at all or completely.
  struct ReadTransaction {
    sqlite3* db;
    explicit ReadTransaction(sqlite3* d) : db(d) { sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr); }
    ~ReadTransaction() { sqlite3_exec(db, "END", nullptr, nullptr, nullptr); }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
  } reading(db);
  {
    Statement check(db, "PRAGMA quick_check");
    if (check.prepared() != SQLITE_OK) return failure(db, check.prepared());
    const int rc = check.step();
    if (rc != SQLITE_ROW) return failure(db, rc);
    const std::string verdict = check.text(0);
    if (verdict != "ok") return corrupt("fails its integrity check (" + verdict + ")");
  }

  {
    Statement kind(db, "SELECT type FROM sqlite_master WHERE name = 'prefs'");
    if (kind.prepared() != SQLITE_OK) return failure(db, kind.prepared());
    const int rc = kind.step();
    if (rc == SQLITE_ROW) {
      const std::string type = kind.text(0);
      if (type != "table") return corrupt("has a " + type + " named prefs where its table belongs");
    } else if (rc == SQLITE_DONE) {
      Statement count(db, "SELECT count(*) FROM sqlite_master");
      if (count.prepared() != SQLITE_OK) return failure(db, count.prepared());
      const int crc = count.step();
      if (crc != SQLITE_ROW) return failure(db, crc);
      if (sqlite3_column_int64(count.get(), 0) > 0)
        return corrupt("holds some other data (it has no prefs table)");
      return {};  // an empty database: a store that was never written
    } else {
      return failure(db, rc);
    }
  }

  {
    // The declared types matter: under a TEXT affinity our integers would come
    // back as text next run, and without the key as primary key the upsert
    // has no conflict to resolve.
    Statement columns(db, "SELECT name, type, pk FROM pragma_table_info('prefs') ORDER BY cid");
    if (columns.prepared() != SQLITE_OK) return failure(db, columns.prepared());
    std::string shape;
    int count = 0;
    bool right = true;
    int rc;
    while ((rc = columns.step()) == SQLITE_ROW) {
      const std::string name = columns.text(0);
      const std::string type = columns.text(1);
      const int pk = sqlite3_column_int(columns.get(), 2);
      if (!shape.empty()) shape += ", ";
      shape += name + " " + type + (pk ? " primary key" : "");
      if (count == 0) right = right && name == "key" && sameWord(type, "TEXT") && pk == 1;
      if (count == 1) right = right && name == "value" && sameWord(type, "INTEGER") && pk == 0;
      ++count;
    }
    if (rc != SQLITE_DONE) return failure(db, rc);
    if (!right || count != 2) return corrupt("has a prefs table of the wrong shape (" + shape + ")");
  }

  Opened out;
  Statement rows(db, "SELECT key, value FROM prefs");
  if (rows.prepared() != SQLITE_OK) return failure(db, rows.prepared());
  int rc;
  while ((rc = rows.step()) == SQLITE_ROW) {
    if (sqlite3_column_type(rows.get(), 0) != SQLITE_TEXT) return corrupt("holds a key that is not text");
    std::string key = rows.text(0);
    const std::int64_t value = sqlite3_column_int64(rows.get(), 1);
    if (sqlite3_column_type(rows.get(), 1) != SQLITE_INTEGER || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
      return corrupt("holds a value that is not a 32-bit integer under key \"" + key + "\"");
    out.values.emplace_back(std::move(key), static_cast<int>(value));
  }
  if (rc != SQLITE_DONE) return failure(db, rc);
  return out;
}

// Sets the file up for crash-safe writes: each set is its own transaction,
// and FULL syncs the log on every commit so that even a power cut keeps it.
Opened prepareForWriting(sqlite3* db, const fs::path& file) {
#ifdef __EMSCRIPTEN__
  // A browser's file system has no shared memory for the log's index and no
  // locks between tabs: one page owns the store, and holding the file
  // exclusively keeps the index in the page's own memory.
  if (const int rc = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
      rc != SQLITE_OK)
    return failure(db, rc);
#endif
  {
    // Switching to the log takes an exclusive lock that SQLite does not wait
    // for through the busy timeout, so copies of the game starting together
    // on a new file take turns here instead.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    std::string mode;
    for (;;) {
      Statement journal(db, "PRAGMA journal_mode=WAL");
      int rc = journal.prepared();
      if (rc == SQLITE_OK) rc = journal.step();
      if (rc == SQLITE_ROW) {
        mode = journal.text(0);
        break;
      }
      const bool busy = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
      if (!busy || std::chrono::steady_clock::now() > deadline) return failure(db, rc);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The rollback journal is just as safe, only slower; some file systems
    // cannot hold the shared memory a write-ahead log needs.
    if (mode != "wal")
      Log::warn("preference store " + file.string() + ": no write-ahead log here, using a rollback journal");
  }
  const char* setup =
      "PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT "
      "ROWID;";
  if (const int rc = sqlite3_exec(db, setup, nullptr, nullptr, nullptr); rc != SQLITE_OK)
    return failure(db, rc);

  Opened out;
  const char* upsert =
      "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
  if (const int rc = sqlite3_prepare_v3(db, upsert, -1, SQLITE_PREPARE_PERSISTENT, &out.upsert, nullptr);
      rc != SQLITE_OK)
    return failure(db, rc);
  const char* select = "SELECT value FROM prefs WHERE key = ?1";
  if (const int rc = sqlite3_prepare_v3(db, select, -1, SQLITE_PREPARE_PERSISTENT, &out.select, nullptr);
      rc != SQLITE_OK) {
    sqlite3_finalize(out.upsert);
    return failure(db, rc);
  }
  return out;
}

// Closes a file that is not going to be used, without letting SQLite fold its
// write-ahead log back in: the file is to be kept exactly as found.
void closeUntouched(sqlite3* db) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
  sqlite3_close_v2(db);
}

// SQLite's URI form of a path: only these three characters mean something there.
std::string fileUri(const fs::path& file, const char* query) {
  std::string uri = "file:";
  for (const char c : file.string()) {
    if (c == '%' || c == '?' || c == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      uri += escaped;
    } else {
      uri += c;
    }
  }
  return uri + query;
}

// The values of a file that cannot be opened for writing (a full disk, a
// read-only folder), so that saved progress still shows. A read-only
// connection still needs the shared-memory file beside the store; when that
// cannot be made, the file alone is read as it stands, which is only right
// when no write-ahead log holds newer values. Nothing when neither works.
std::optional<std::vector<std::pair<std::string, int>>> readWithoutWriting(const fs::path& file) {
  for (const char* query : {"?mode=ro", "?immutable=1"}) {
    if (std::string_view(query) == "?immutable=1") {
      fs::path log = file;
      log += "-wal";
      std::error_code ec;
      const auto size = fs::file_size(log, ec);
      // Past its 32-byte header a log holds pages the file lacks.
      if (!ec && size > 32) return std::nullopt;
    }
    sqlite3* db = nullptr;
    const std::string uri = fileUri(file, query);
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
      sqlite3_close_v2(db);
      continue;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    Opened read = inspect(db);
    closeUntouched(db);
    if (read.verdict == Verdict::Ok) return std::move(read.values);
  }
  return std::nullopt;
}

Opened openFile(const fs::path& file) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    Opened out = failure(db, rc);
    sqlite3_close_v2(db);
    return out;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  Opened out = inspect(db);
  if (out.verdict == Verdict::Unusable) {
    closeUntouched(db);
    if (auto values = readWithoutWriting(file)) out.values = std::move(*values);
    return out;
  }
  if (out.verdict == Verdict::Ok && sqlite3_db_readonly(db, "main") == 1) out.verdict = Verdict::ReadOnly;
  if (out.verdict == Verdict::Ok) {
    Opened writing = prepareForWriting(db, file);
    if (writing.verdict == Verdict::Ok) {
      out.db = db;
      out.upsert = writing.upsert;
      out.select = writing.select;
      // From here on a set never waits for another program: it is retried
      // on a later frame instead.
      sqlite3_busy_timeout(db, 0);
      return out;
    }
    out.verdict = Verdict::Unusable;
    out.problem = std::move(writing.problem);
  }
  closeUntouched(db);
  return out;
}

fs::path withSuffix(fs::path path, const char* suffix) {
  path += suffix;
  return path;
}

bool present(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

fs::path asideName(const fs::path& file) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char suffix[48];
  std::strftime(suffix, sizeof suffix, ".corrupt-%Y%m%d-%H%M%S", &local);
  const fs::path base = withSuffix(file, suffix);
  // rename() replaces silently, and an earlier damaged copy must not be lost.
  fs::path candidate = base;
  for (int n = 2; present(candidate); ++n) {
    char counter[16];
    std::snprintf(counter, sizeof counter, "-%d", n);
    candidate = withSuffix(base, counter);
  }
  return candidate;
}

// Companion files follow the main file under its new name: a log left at the
// old path would be replayed into the fresh store, and a log separated from
// its database would make the kept copy useless.
std::optional<std::string> moveAside(const fs::path& file, fs::path& target) {
  target = asideName(file);
  std::error_code ec;
  fs::rename(file, target, ec);
  if (ec) {
    target.clear();
    return ec.message();
  }
  for (const char* suffix : kCompanions) {
    const fs::path from = withSuffix(file, suffix);
    if (!present(from)) continue;
    fs::rename(from, withSuffix(target, suffix), ec);
    if (ec) return from.string() + ": " + ec.message();
  }
  return std::nullopt;
}

fs::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir)
    return found->pw_dir;
  return {};
}

}  // namespace

PreferenceStore::PreferenceStore(fs::path file) : file_(std::move(file)) { attach(); }

PreferenceStore::PreferenceStore() = default;

PreferenceStore::~PreferenceStore() { close(); }

PreferenceStore::PreferenceStore(PreferenceStore&& other) noexcept
    : file_(std::move(other.file_)),
      values_(std::move(other.values_)),
      db_(std::exchange(other.db_, nullptr)),
      upsert_(std::exchange(other.upsert_, nullptr)),
      select_(std::exchange(other.select_, nullptr)),
      pending_(std::exchange(other.pending_, 0)),
      retryEachFrame_(std::exchange(other.retryEachFrame_, false)),
      reported_(std::move(other.reported_)) {
  other.file_.clear();
  other.values_.clear();
}

PreferenceStore& PreferenceStore::operator=(PreferenceStore&& other) noexcept {
  if (this == &other) return *this;
  close();
  file_ = std::move(other.file_);
  values_ = std::move(other.values_);
  db_ = std::exchange(other.db_, nullptr);
  upsert_ = std::exchange(other.upsert_, nullptr);
  select_ = std::exchange(other.select_, nullptr);
  pending_ = std::exchange(other.pending_, 0);
  retryEachFrame_ = std::exchange(other.retryEachFrame_, false);
  reported_ = std::move(other.reported_);
  other.file_.clear();
  other.values_.clear();
  return *this;
}

void PreferenceStore::close() {
  if (db_ && pending_ > 0 && !flush(kExitWaitMs)) {
    std::string keys;
    for (const auto& [key, entry] : values_)
      if (entry.unsaved) keys += (keys.empty() ? "" : ", ") + key + " = " + std::to_string(entry.value);
    Log::error("preference store " + file_.string() + ": closing without saving " + keys);
  }
  sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  sqlite3_finalize(select_);
  select_ = nullptr;
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void PreferenceStore::attach() {
  const std::string name = "preference store " + file_.string();
  const std::string inMemory = "; running from memory, nothing will be saved this run";
  if (file_.empty()) {
    Log::error("preference store: there is no file to keep preferences in (no home folder)" + inMemory);
    return;
  }
  std::error_code ec;
  if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
  if (ec) {
    Log::error(name + " cannot be created: its folder could not be made (" + ec.message() + ")" + inMemory);
    return;
  }

  Opened opened = openFile(file_);
  if (opened.verdict == Verdict::Corrupt) {
    fs::path aside;
    if (const std::optional<std::string> why = moveAside(file_, aside)) {
      if (aside.empty())
        Log::error(name + " " + opened.problem + " and could not be moved aside (" + *why + ")" + inMemory);
      else
        Log::error(name + " " + opened.problem + "; moved it to " + aside.string() + ", but " + *why +
                   inMemory);
      return;
    }
    Log::error(name + " " + opened.problem + "; kept it as " + aside.string() +
               " and starting from defaults");
    opened = openFile(file_);
  }

  for (auto& [key, value] : opened.values) values_.emplace(std::move(key), Entry{value, false});
  switch (opened.verdict) {
    case Verdict::Ok:
      db_ = opened.db;
      upsert_ = opened.upsert;
      select_ = opened.select;
      return;
    case Verdict::ReadOnly:
      Log::error(name + " is read-only; its values are used, but nothing will be saved this run");
      return;
    case Verdict::Corrupt:
    case Verdict::Unusable:
      Log::error(name + " " + opened.problem + inMemory);
      return;
  }
}

fs::path PreferenceStore::defaultPath() {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute()) {
    base = xdg;
  } else {
    const fs::path home = homeFolder();
    if (home.empty()) return {};
    base = home / ".local" / "share";
  }
  return base / "prowl" / "prefs.sqlite";
}

int PreferenceStore::get(std::string_view key) const {
  const auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second.value;
}

bool PreferenceStore::has(std::string_view key) const { return values_.find(key) != values_.end(); }

void PreferenceStore::markUnsaved(Entry& entry, bool raise, int raiseTo) {
  if (raise) entry.raiseTo = entry.unsaved && entry.raise ? std::max(entry.raiseTo, raiseTo) : raiseTo;
  if (!entry.unsaved) ++pending_;
  entry.unsaved = true;
  entry.raise = raise;
  entry.rose = false;
}

bool PreferenceStore::flush(int busyMs) {
  if (!db_ || pending_ == 0) return pending_ == 0;
  // Retried every frame while another program holds the lock, so nothing is
  // built here unless it is to be logged.
  auto report = [&](const std::string& problem, bool busy) {
    if (problem == reported_) return;
    reported_ = problem;
    const std::string line = "preference store " + file_.string() + " " + problem;
    if (busy)
      Log::warn(line);
    else
      Log::error(line);
  };
  sqlite3_busy_timeout(db_, busyMs);
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_busy_timeout(db_, 0);
  if (rc != SQLITE_OK) {
    const bool busy = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
    retryEachFrame_ = busy;
    // Compared, not built, so a lock held for many frames costs nothing.
    constexpr const char* kLocked =
        "is locked by another program; values wait in memory and are saved when it is free";
    if (!busy)
      report(std::string("cannot be written (") + sqlite3_errmsg(db_) +
                 "); values are kept in memory and tried again with the next set",
             false);
    else if (reported_ != kLocked)
      report(kLocked, true);
    return false;
  }
  auto bindKey = [](sqlite3_stmt* st, const std::string& key) {
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  };
  auto rollback = [&](const std::string& what) {
    const std::string why = sqlite3_errmsg(db_);
    sqlite3_reset(upsert_);
    sqlite3_reset(select_);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    retryEachFrame_ = false;
    report(what + " (" + why + "); values are kept in memory and tried again with the next set", false);
    return false;
  };
  for (auto& [key, entry] : values_) {
    if (!entry.unsaved) continue;
    entry.rose = false;
    const int toWrite = entry.raise ? entry.raiseTo : entry.value;
    if (entry.raise) {
      bindKey(select_, key);
      rc = sqlite3_step(select_);
      const int stored = rc == SQLITE_ROW ? sqlite3_column_int(select_, 0) : 0;
      sqlite3_reset(select_);
      sqlite3_clear_bindings(select_);
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rollback("could not read " + key);
      // Another copy of the game may have gone further meanwhile.
      if (stored >= toWrite) {
        entry.value = stored;
        continue;
      }
      entry.rose = true;
      entry.value = toWrite;
    }
    bindKey(upsert_, key);
    sqlite3_bind_int(upsert_, 2, toWrite);
    rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc != SQLITE_DONE) return rollback("could not save " + key + " = " + std::to_string(toWrite));
  }
  rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return rollback("could not commit");
  keepWrittenFiles();
  for (auto& [key, entry] : values_) entry.unsaved = false;
  if (!reported_.empty())
    Log::info("preference store " + file_.string() + ": the values that waited are saved now");
  reported_.clear();
  pending_ = 0;
  retryEachFrame_ = false;
  return true;
}

void PreferenceStore::set(std::string_view key, int value) {
  auto it = values_.find(key);
  if (it != values_.end() && it->second.value == value && !it->second.unsaved) return;
  if (it == values_.end()) it = values_.emplace(std::string(key), Entry{}).first;
  it->second.value = value;
  if (!db_) return;
  markUnsaved(it->second, false);
  flush(0);
}

bool PreferenceStore::raise(std::string_view key, int value) {
  auto it = values_.find(key);
  if (it == values_.end()) it = values_.emplace(std::string(key), Entry{}).first;
  Entry& entry = it->second;
  const bool higherThanKnown = entry.value < value;
  if (higherThanKnown) entry.value = value;
  if (!db_) return higherThanKnown;
  // A plain set still waiting keeps its kind; its value is raised in memory.
  if (entry.unsaved && !entry.raise)
    markUnsaved(entry, false);
  else
    markUnsaved(entry, true, value);
  if (flush(0)) return entry.rose;
  return higherThanKnown;
}

bool PreferenceStore::clear(std::string& error) {
  const std::string name = "preference store " + file_.string();
  if (!db_) {
    if (!file_.empty()) {
      error = name + " cannot be written, so it cannot be emptied";
      return false;
    }
    values_.clear();
    pending_ = 0;
    return true;
  }
  // A short wait lets another copy finish a commit; a lock held longer means
  // the file is in use, and emptying it would take that game's progress.
  sqlite3_busy_timeout(db_, kClearWaitMs);
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_busy_timeout(db_, 0);
  if (rc == SQLITE_OK) {
    rc = sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      error = name + " cannot be emptied (" + sqlite3_errmsg(db_) + ")";
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
    keepWrittenFiles();
  } else {
    const bool busy = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
    error = name + (busy ? " is locked by another program"
                         : " cannot be emptied (" + std::string(sqlite3_errmsg(db_)) + ")");
    return false;
  }
  values_.clear();
  pending_ = 0;
  reported_.clear();
  return true;
}

void PreferenceStore::retryPending() {
  if (pending_ > 0 && retryEachFrame_) flush(0);
}

std::vector<std::pair<std::string, int>> PreferenceStore::all() const {
  std::vector<std::pair<std::string, int>> out;
  out.reserve(values_.size());
  for (const auto& [key, entry] : values_) out.emplace_back(key, entry.value);
  std::sort(out.begin(), out.end());
  return out;
}

bool PreferenceStore::persistent() const { return db_ != nullptr; }

const fs::path& PreferenceStore::file() const { return file_; }

}  // namespace prowl
