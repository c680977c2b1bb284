#include "platform/prefs/preference_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
std::optional<std::vector<std::pair<std::string, int>>> readWithoutWriting(const fs::path& file,
                                                                           bool companionsUsable = true) {
  for (const char* query : {"?mode=ro", "?immutable=1"}) {
    // An immutable read opens no companion, where a read-only one would.
    if (!companionsUsable && std::string_view(query) == "?mode=ro") continue;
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

enum class Presence { Absent, Present, Unknown };

// lstat, so a link counts as itself; an error other than "not there" (a name
// too long, a folder that cannot be searched) is not taken for either.
Presence presence(const fs::path& path, int* error = nullptr) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return Presence::Present;
  if (error) *error = errno;
  return errno == ENOENT ? Presence::Absent : Presence::Unknown;
}

// The store's own record of its write-ahead log (see noteLog()) follows the
// store's other companions wherever they go.
constexpr const char* kLogRecord = "-wal-id";
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal", kLogRecord};

// The longest file name the folder takes (NAME_MAX on most file systems).
std::size_t nameMax(const fs::path& folder) {
  const long n = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return n > 0 ? static_cast<std::size_t>(n) : 255;
}

// `name` cut to at most `bytes`, never inside a UTF-8 sequence.
std::string cutName(const std::string& name, std::size_t bytes) {
  if (name.size() <= bytes) return name;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// A free name beside `file` for keeping it aside: "<name><tag>-YYYYmmdd-HHMMSS",
// then "-2", "-3", ... when that is taken, the name shortened so that the
// longest of them, with the companions' suffixes, fits the file system. Empty
// (with `error` set) when no name can be found free.
fs::path asideName(const fs::path& file, const char* tag, std::string& error) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[48];
  std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &local);
  constexpr int kMaxTries = 1000;
  constexpr std::size_t kLongestCounter = 4;    // "-999"
  constexpr std::size_t kLongestCompanion = 8;  // "-journal"
  const std::string ending = std::string(tag) + stamp;
  const std::size_t limit = nameMax(file.parent_path());
  const std::size_t room = ending.size() + kLongestCounter + kLongestCompanion;
  if (room >= limit) {
    error = "the file system's names are too short to keep it aside";
    return {};
  }
  const fs::path base = file.parent_path() / (cutName(file.filename().string(), limit - room) + ending);
  // rename() replaces silently, and an earlier damaged copy must not be lost.
  fs::path candidate = base;
  for (int n = 2; n <= kMaxTries; ++n) {
    int why = 0;
    const Presence p = presence(candidate, &why);
    if (p == Presence::Absent) return candidate;
    if (p == Presence::Unknown) {
      error = candidate.string() + ": " + std::strerror(why);
      return {};
    }
    candidate = withSuffix(base, ("-" + std::to_string(n)).c_str());
  }
  error = "every name for keeping it aside up to " + candidate.filename().string() + " is taken";
  return {};
}

// Companion files follow the main file under its new name: a log left at the
// old path would be replayed into the fresh store, and a log separated from
// its database would make the kept copy useless.
std::optional<std::string> moveAside(const fs::path& file, fs::path& target) {
  std::string error;
  target = asideName(file, ".corrupt", error);
  if (target.empty()) return error;
  std::error_code ec;
  fs::rename(file, target, ec);
  if (ec) {
    target.clear();
    return ec.message();
  }
  for (const char* suffix : kCompanions) {
    const fs::path from = withSuffix(file, suffix);
    if (presence(from) == Presence::Absent) continue;
    fs::rename(from, withSuffix(target, suffix), ec);
    if (ec) return from.string() + ": " + ec.message();
  }
  return std::nullopt;
}

// What a path beside the store is, in a word for a message.
const char* kindOf(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "a link";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  return "not a regular file";
}

// The store and its companions must be regular files, or absent, before
// SQLite opens any of them: SQLite follows links, and opening a FIFO for
// reading waits for a writer that never comes. (A file of another user is
// left to the file's permissions: one this user cannot write is used read
// only, as any read-only store is.) Empty when all is well, else what is
// wrong, completing "preference store <file> ...".
std::string strangeCompanion(const fs::path& file) {
  auto check = [](const fs::path& path) -> std::string {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return {};
      return "cannot be used (" + path.string() + ": " + std::strerror(errno) + ")";
    }
    if (!S_ISREG(st.st_mode)) return std::string("cannot be used: ") + path.string() + " is " + kindOf(st);
    return {};
  };
  if (std::string problem = check(file); !problem.empty()) return problem;
  for (const char* suffix : kCompanions)
    if (std::string problem = check(withSuffix(file, suffix)); !problem.empty()) return problem;
  return {};
}

// SQLite's write-ahead log starts with a 32-byte header: a magic number,
// the format, the page size, a checkpoint count, then two salts. SQLite
// draws both salts at random when it starts a log afresh, and when it
// restarts one adds 1 to the first and draws the second; every frame of the
// log carries them, so they name one log of one store.
constexpr std::size_t kLogHeader = 32;
constexpr std::size_t kSaltsAt = 16;
constexpr std::size_t kSaltsSize = 8;

std::uint32_t bigEndian32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

std::uint32_t littleEndian32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[0]);
}

// SQLite's running checksum of a log: pairs of 32-bit words, read big-endian
// when the magic number's low bit is set and little-endian when not.
void logChecksum(bool bigEndianWords, const unsigned char* bytes, std::size_t size, std::uint32_t sums[2]) {
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint32_t a = bigEndianWords ? bigEndian32(bytes + i) : littleEndian32(bytes + i);
    const std::uint32_t b = bigEndianWords ? bigEndian32(bytes + i + 4) : littleEndian32(bytes + i + 4);
    sums[0] += a + sums[1];
    sums[1] += b + sums[0];
  }
}

// The salts of the log at `wal` when it holds a commit SQLite would replay,
// found as SQLite's recovery finds it (a valid header, then frames carrying
// its salts and a running checksum, up to the first that does not); empty
// when it holds none: absent, not a file, torn, or a header and stale frames.
std::string replayableSalts(const fs::path& wal) {
  // A log past this is not one of this store's, which stays a few pages.
  constexpr off_t kMaxLogBytes = off_t{256} << 20;
  constexpr std::size_t kFrameHeader = 24;
  const int fd = ::open(wal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string salts;
  std::vector<unsigned char> bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > static_cast<off_t>(kLogHeader) &&
      st.st_size <= kMaxLogBytes) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
  }
  ::close(fd);
  if (bytes.size() <= kLogHeader) return {};
  const unsigned char* head = bytes.data();
  const std::uint32_t magic = bigEndian32(head);
  const std::uint32_t pageSize = bigEndian32(head + 8);
  if ((magic != 0x377f0682 && magic != 0x377f0683) || pageSize < 512 || pageSize > 65536 ||
      (pageSize & (pageSize - 1)) != 0)
    return {};
  const bool bigEndianWords = (magic & 1) != 0;
  std::uint32_t sums[2] = {0, 0};
  logChecksum(bigEndianWords, head, 24, sums);
  if (sums[0] != bigEndian32(head + 24) || sums[1] != bigEndian32(head + 28)) return {};
  bool committed = false;
  for (std::size_t at = kLogHeader; at + kFrameHeader + pageSize <= bytes.size();
       at += kFrameHeader + pageSize) {
    const unsigned char* frame = bytes.data() + at;
    if (bigEndian32(frame) == 0 || std::memcmp(frame + 8, head + kSaltsAt, kSaltsSize) != 0) break;
    logChecksum(bigEndianWords, frame, 8, sums);
    logChecksum(bigEndianWords, frame + kFrameHeader, pageSize, sums);
    if (sums[0] != bigEndian32(frame + 16) || sums[1] != bigEndian32(frame + 20)) break;
    committed = committed || bigEndian32(frame + 4) != 0;
  }
  if (committed) salts.assign(reinterpret_cast<const char*>(head) + kSaltsAt, kSaltsSize);
  return salts;
}

// The salts of the log's header as it stands, valid or not; empty when
// there is no header to read.
std::string headerSalts(const fs::path& wal) {
  const int fd = ::open(wal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  char head[kLogHeader];
  const bool read = ::pread(fd, head, kLogHeader, 0) == static_cast<ssize_t>(kLogHeader);
  ::close(fd);
  return read ? std::string(head + kSaltsAt, kSaltsSize) : std::string();
}

constexpr std::string_view kRecordWord = "wal-salts ";
// Noted before a commit that starts a log afresh, whose salts SQLite draws
// only as it writes: whatever log is found after a kill there is the one
// that commit began.
constexpr std::string_view kRecordStarting = "wal-starting\n";

std::string recordText(const std::string& salts) {
  std::string text(kRecordWord);
  for (const char c : salts) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
    text += hex;
  }
  return text + "\n";
}

// The salts the record holds; empty when it holds none (new, or garbled),
// kRecordStarting when a log was being started.
std::string readRecord(int fd) {
  char text[64];
  const ssize_t n = ::pread(fd, text, sizeof text, 0);
  const std::string_view got(text, n > 0 ? static_cast<std::size_t>(n) : 0);
  if (got == kRecordStarting) return std::string(kRecordStarting);
  if (got.size() < kRecordWord.size() + 2 * kSaltsSize || got.substr(0, kRecordWord.size()) != kRecordWord)
    return {};
  std::string salts;
  for (std::size_t i = 0; i < kSaltsSize; ++i) {
    unsigned value = 0;
    const char* at = got.data() + kRecordWord.size() + 2 * i;
    if (std::from_chars(at, at + 2, value, 16).ptr != at + 2) return {};
    salts += static_cast<char>(value);
  }
  return salts;
}

// Whether `found` is the log noted as `noted`, or the same log restarted
// once by a commit that a kill cut off before it could be noted.
bool sameLog(const std::string& noted, const std::string& found) {
  if (noted == kRecordStarting) return true;
  if (noted.size() != kSaltsSize || found.size() != kSaltsSize) return false;
  if (noted == found) return true;
  const auto* a = reinterpret_cast<const unsigned char*>(noted.data());
  const auto* b = reinterpret_cast<const unsigned char*>(found.data());
  return bigEndian32(b) == bigEndian32(a) + 1;
}

// Whether the store's shared index (-shm) describes the log with these
// salts: it does while a connection has the log open, and after one was
// killed, so a log that another program writes to this store is known by it.
// Read in a child process, because opening and closing the index here would
// drop the locks SQLite holds on it for any connection this process has on
// the store (POSIX locks belong to the process and go with any close).
bool indexDescribes(const fs::path& shm, const std::string& salts) {
#ifdef __EMSCRIPTEN__
  (void)shm;
  (void)salts;
  return false;
#else
  // The index header: a version, a change count, "is set up", the page size,
  // the last frame, the page count, two checksums, then the log's salts.
  constexpr std::size_t kIndexHeader = 48;
  constexpr std::size_t kIsInit = 12, kLastFrame = 16, kIndexSalts = 32;
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    // Only what is safe between fork and exit in a program with threads.
    unsigned char head[kIndexHeader];
    const int fd = ::open(shm.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        ::pread(fd, head, kIndexHeader, 0) == static_cast<ssize_t>(kIndexHeader))
      (void)!::write(pipeEnds[1], head, kIndexHeader);
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  unsigned char head[kIndexHeader];
  std::size_t got = 0;
  if (child > 0) {
    while (got < kIndexHeader) {
      const ssize_t n = ::read(pipeEnds[0], head + got, kIndexHeader - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(pipeEnds[0]);
  if (got < kIndexHeader) return false;
  std::uint32_t lastFrame = 0;
  std::memcpy(&lastFrame, head + kLastFrame, sizeof lastFrame);
  return head[kIsInit] == 1 && lastFrame > 0 &&
         std::memcmp(head + kIndexSalts, salts.data(), kSaltsSize) == 0;
#endif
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
      reported_(std::move(other.reported_)),
      record_(std::exchange(other.record_, -1)),
      noted_(std::move(other.noted_)) {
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
  record_ = std::exchange(other.record_, -1);
  noted_ = std::move(other.noted_);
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
  // The record's lock goes last: until SQLite is done, the log is live.
  if (record_ >= 0) ::close(record_);
  record_ = -1;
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

  if (const std::string strange = strangeCompanion(file_); !strange.empty()) {
    // What the file itself holds still shows, read without its companions.
    struct stat st {};
    if (::lstat(file_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      if (auto values = readWithoutWriting(file_, false))
        for (auto& [key, value] : *values) values_.emplace(std::move(key), Entry{value, false});
    Log::error(name + " " + strange + inMemory);
    return;
  }
  bool sole = claimRecord();
  if (sole && !setAsideForeignLog()) {
    close();
    return;
  }
  // Opening may commit (a new store's table), and no other game is writing.
  if (sole) noteLog();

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
    // The record went aside with the file: the fresh store gets its own.
    close();
    sole = claimRecord();
    if (sole) noteLog();
    opened = openFile(file_);
  }

  for (auto& [key, value] : opened.values) values_.emplace(std::move(key), Entry{value, false});
  switch (opened.verdict) {
    case Verdict::Ok:
      db_ = opened.db;
      upsert_ = opened.upsert;
      select_ = opened.select;
      if (noted_ == kRecordStarting) noteLog();
      // Other games may open the store from here on: its log is checked.
      if (sole) ::flock(record_, LOCK_SH);
      return;
    case Verdict::ReadOnly:
      close();
      Log::error(name + " is read-only; its values are used, but nothing will be saved this run");
      return;
    case Verdict::Corrupt:
    case Verdict::Unusable:
      close();
      Log::error(name + " " + opened.problem + inMemory);
      return;
  }
}

bool PreferenceStore::claimRecord() {
#ifdef __EMSCRIPTEN__
  // The page's own file system: nothing else can open the store or plant a
  // file beside it.
  return false;
#else
  const fs::path path = withSuffix(file_, kLogRecord);
  record_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (record_ < 0) return false;  // a read-only folder: SQLite will say what it can do there
  struct stat st {};
  if (::fstat(record_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(record_);
    record_ = -1;
    return false;
  }
  if (::flock(record_, LOCK_EX | LOCK_NB) == 0) return true;
  // Another game has the store open, or is checking it as it opens: its
  // check is waited for, then the store is shared.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  while (::flock(record_, LOCK_SH | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return false;
#endif
}

bool PreferenceStore::setAsideForeignLog() {
  const fs::path wal = withSuffix(file_, "-wal");
  const std::string found = replayableSalts(wal);
  if (found.empty()) return true;
  if (sameLog(readRecord(record_), found) || indexDescribes(withSuffix(file_, "-shm"), found)) return true;
  const std::string name = "preference store " + file_.string();
  const std::string what = ": its write-ahead log " + wal.string() +
                           " was not written by this store (another store's, left or copied beside it)";
  std::string error;
  const fs::path aside = asideName(wal, ".foreign", error);
  std::error_code ec;
  if (!aside.empty()) fs::rename(wal, aside, ec);
  if (aside.empty() || ec) {
    Log::error(name + what + ", and it could not be moved aside (" + (aside.empty() ? error : ec.message()) +
               "); running from memory, nothing will be saved this run");
    return false;
  }
  Log::error(name + what + "; kept it as " + aside.string() + " and opened the store without it");
  return true;
}

void PreferenceStore::noteLog() {
  if (record_ < 0) return;
  const fs::path wal = withSuffix(file_, "-wal");
  // The header alone says whether the log is still the one noted, which is
  // nearly always so; only a new one is walked through to its commits.
  if (noted_.size() == kSaltsSize && headerSalts(wal) == noted_) return;
  std::string salts = replayableSalts(wal);
  // No commit in the log yet: the next one starts it with new salts.
  if (salts.empty()) salts = kRecordStarting;
  if (salts == noted_) return;
  const std::string text = salts == kRecordStarting ? salts : recordText(salts);
  // Synced, as the commits are: a log must never outlive its record.
  if (::pwrite(record_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
      ::ftruncate(record_, static_cast<off_t>(text.size())) == 0 && ::fdatasync(record_) == 0)
    noted_ = std::move(salts);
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
  noteLog();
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
  // The commit started the log: its salts are known now.
  if (noted_ == kRecordStarting) noteLog();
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
    noteLog();
    rc = sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      error = name + " cannot be emptied (" + sqlite3_errmsg(db_) + ")";
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
    if (noted_ == kRecordStarting) noteLog();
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
