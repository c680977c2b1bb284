/*
 * Runs a preference store that maps string keys to ints against real SQLite files in a scratch
 * folder: round trips, killed writers, damaged or unusable files, failed writes and several
 * writers at once. Most tests prepare a file, let a store open and close on it, then judge the
 * outcome through a newly opened store, raw bytes or the folder's contents. The shared log is how
 * errors show, so it is cleared just before the step under test. Forked children answer through
 * pipes or exit codes, because a gtest failure recorded in a child never reaches the parent.
 */
#include "platform/prefs/preference_store.h"
#include "support/environment_variable.h"
#include "support/sqlite_check.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/log.h"

namespace prowl {
namespace {
namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, which the damaged-file test
// relies on when a case has no log.
std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Takes the path by value so the append changes a copy. += adds no separator, so "prefs.sqlite"
// becomes "prefs.sqlite-wal", the name SQLite gives its log.
fs::path logOf(fs::path file) { return file += "-wal"; }

// Builds files the store did not write itself, through a plain connection;
// leaveLog keeps the last writes in the write-ahead log, as a crash would.
void runSql(const fs::path& file, const char* sql, bool leaveLog = false) {
  sqlite3* db = nullptr;
  // A failed ASSERT returns from this helper only; the calling test carries on and has to notice
  // the missing file itself.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  const std::string message = error ? error : "";
  sqlite3_free(error);
  // Closing the last connection normally checkpoints the log into the database and deletes it, so
  // this has to be set before the close.
  if (leaveLog) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
  sqlite3_close(db);
  // Checked only after the close, so failing SQL does not leave the connection open; the message
  // was copied because sqlite3_free releases the original.
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

using test::integrityCheck;

std::string firstError() {
  for (const LogLine& line : Log::lines())
    if (line.level == LogLevel::Error) return line.text;
  return {};
}

bool errorLogged() { return !firstError().empty(); }

bool errorNaming(const fs::path& file) {
  for (const LogLine& line : Log::lines())
    if (line.level == LogLevel::Error && line.text.find(file.string()) != std::string::npos) return true;
  return false;
}

// The damaged copies the store set aside, without their -wal/-shm companions.
std::vector<fs::path> keptAside(const fs::path& dir) {
  std::vector<fs::path> kept;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // Companions start with the same prefix as the copy they belong to, so without this filter one
    // kept database with a log would count as two.
    const bool companion = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal") ||
                           name.ends_with("-wal-id");
    if (name.starts_with("prefs.sqlite.corrupt-") && !companion) kept.push_back(entry.path());
  }
  return kept;
}

// Everything under dir, so a test can tell that the store left it alone.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  // Keys are relative paths and folders get a placeholder, so added, removed or changed entries
  // all make two snapshots differ, empty folders included.
  std::map<std::string, std::string> tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
    tree[fs::relative(entry.path(), dir).string()] =
        entry.is_directory() ? "<folder>" : readBytes(entry.path());
  return tree;
}

class PreferenceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    // The serial separates tests within one process and the pid separates test processes running
    // side by side.
    static int serial = 0;
    dir_ = fs::temp_directory_path() /
           ("prowl-prefs-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing out of the teardown.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    Log::clear();
  }
  [[nodiscard]] fs::path file() const { return dir_ / "prefs.sqlite"; }
  // Lets one test run many cases, each starting without the files or logged errors of the case
  // before.
  void emptyDir() {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Log::clear();
  }

  fs::path dir_;
};

TEST_F(PreferenceStoreTest, ValuesSurviveReopen) {
  // The explicit length 10 keeps the NUL inside the key. Together with the plain "nul" key it
  // shows that keys are not cut at the NUL: a store that did so would give both the same value.
  const std::vector<std::pair<std::string, int>> cases = {
      {"volume", 7},
      {"best_score", INT_MAX},
      {"debt", INT_MIN},
      {"offset", -1},
      {"zero", 0},
      {"", 12},
      {"it's \"quoted\"; DROP TABLE prefs; --", 99},
      {std::string("nul\0inside", 10), 4},
      {"nul", 5},
      {"\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87", 6},
      {std::string(500, 'k'), 31337},
  };
  {
    PreferenceStore first(file());
    ASSERT_TRUE(first.persistent());
    // ~value differs from value for every int (7 becomes -8, INT_MAX becomes INT_MIN), so a second
    // set that failed to replace the row would show up.
    for (const auto& [key, value] : cases) first.set(key, ~value);
    // Later sets must replace the rows, through whichever object owns the file.
    PreferenceStore store = std::move(first);
    for (const auto& [key, value] : cases) store.set(key, value);
  }
  PreferenceStore store(file());
  EXPECT_FALSE(errorLogged()) << firstError();
  for (const auto& [key, value] : cases) {
    EXPECT_TRUE(store.has(key)) << key;
    EXPECT_EQ(store.get(key), value) << key;
  }
  EXPECT_FALSE(store.has("never_set"));
  // A missing key reads as 0, just like the stored "zero" key; only has() tells them apart.
  EXPECT_EQ(store.get("never_set"), 0);
  // all() is expected in key order, so the cases are sorted the same way: the empty key first, the
  // non-ASCII one last.
  std::vector<std::pair<std::string, int>> sorted = cases;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(store.all(), sorted);
}

// Travels through the pipe as raw bytes, which works because both ends are the same program after
// a fork. key is an index into kCrashKeys.
struct Report {
  std::int32_t key;
  std::int32_t value;
  std::int32_t committed;  // 0: about to set, 1: set returned
};

constexpr const char* kCrashKeys[] = {"trophies", "distance"};

void send(int fd, const Report& report) {
  // A report is far smaller than PIPE_BUF, so the pipe takes it whole or not at all. _exit leaves
  // without running the parent's exit handlers in the child.
  if (write(fd, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) _exit(5);
}

// Runs in a child until it is killed; its reports bracket every set so the
// parent knows what must and what may have reached the file.
[[noreturn]] void writeUntilKilled(const fs::path& file, int fd) {
  // The fork copied the parent's log, whose old lines would otherwise count as this writer's
  // errors.
  Log::clear();
  PreferenceStore store(file);
  if (!store.persistent() || errorLogged()) _exit(3);
  // Continues from what the file holds, so each key's values rise by one across all writers and
  // the parent can check a simple range.
  std::int32_t next[2] = {store.get(kCrashKeys[0]) + 1, store.get(kCrashKeys[1]) + 1};
  for (int round = 0; round < 1'000'000; ++round) {
    for (std::int32_t k = 0; k < 2; ++k) {
      // Must go out before the set: otherwise a kill right after the commit would leave a value in
      // the file that the parent never heard of.
      send(fd, {k, next[k], 0});
      store.set(kCrashKeys[k], next[k]);
      if (errorLogged()) _exit(4);
      send(fd, {k, next[k], 1});
      ++next[k];
    }
  }
  _exit(0);
}

// A pipe read may return part of a report, so this loops until it is whole. End of file or an
// error gives false, even in the middle of a report.
bool receive(int fd, Report& report) {
  auto* bytes = reinterpret_cast<char*>(&report);
  std::size_t got = 0;
  while (got < sizeof report) {
    const ssize_t n = read(fd, bytes + got, sizeof report - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

TEST_F(PreferenceStoreTest, KilledWriterLeavesCommittedValues) {
  constexpr int kIterations = 200;
  // The fixed seed repeats the report counts and pauses from run to run, though where the kill
  // lands still depends on scheduling.
  std::mt19937 rng(1234567);
  std::int32_t held[2] = {0, 0};
  for (int iteration = 0; iteration < kIterations; ++iteration) {
    SCOPED_TRACE("iteration " + std::to_string(iteration));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      writeUntilKilled(file(), fds[1]);
    }
    // The parent has to drop its own write end, or draining the pipe after the child's death would
    // wait forever for end of file.
    close(fds[1]);

    // Both bounds start at what the last writer left, since a child killed before its first report
    // must leave exactly that.
    std::int32_t attempted[2] = {held[0], held[1]};
    std::int32_t committed[2] = {held[0], held[1]};
    auto note = [&](const Report& r) {
      std::int32_t& slot = r.committed ? committed[r.key] : attempted[r.key];
      slot = std::max(slot, r.value);
    };
    // A report read only proves the child got that far; it is usually further
    // on, and the pause moves the kill anywhere, even into opening the store.
    const int wanted = std::uniform_int_distribution<int>(0, 40)(rng);
    Report report{};
    for (int i = 0; i < wanted && receive(fds[0], report); ++i) note(report);
    if (rng() % 2) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
    kill(child, SIGKILL);
    int status = 0;
    // The pipe outlives the child, so the loop after this wait still collects buffered reports.
    // Without them the upper bound could be too low for a value that was properly written.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    while (receive(fds[0], report)) note(report);
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "writer ended on its own, status " << status;

    {
      Log::clear();
      PreferenceStore store(file());
      ASSERT_FALSE(errorLogged()) << firstError();
      ASSERT_TRUE(store.persistent());
      for (int k = 0; k < 2; ++k) {
        // If the last reports were "about to set 8" after "7 returned", the file may hold 7 or 8.
        // A 6 would be a lost commit, a 9 a value nobody wrote.
        const int value = store.get(kCrashKeys[k]);
        ASSERT_GE(value, committed[k]) << kCrashKeys[k];
        ASSERT_LE(value, attempted[k]) << kCrashKeys[k];
        held[k] = value;
      }
    }
    ASSERT_EQ(integrityCheck(file()), "ok");
  }
  EXPECT_TRUE(keptAside(dir_).empty());
  // Each trophy set adds one, so passing 200 means more than one per iteration on average; writers
  // killed before they write would not get there.
  EXPECT_GT(held[0], kIterations);  // the writers did get to write
}

// The lambdas capture nothing, so they convert to plain function pointers.
struct DamagedCase {
  const char* name;
  void (*make)(const fs::path& file);
};

TEST_F(PreferenceStoreTest, DamagedFileIsKeptAsideAndReplaced) {
  const DamagedCase cases[] = {
      {"garbage bytes with a log beside them",
       [](const fs::path& file) {
         std::string bytes;
         // Starts 11, 48, 85, so it is no SQLite header; the odd step runs through all 256 byte
         // values before repeating.
         for (int i = 0; i < 3000; ++i) bytes += static_cast<char>((i * 37 + 11) % 256);
         writeBytes(file, bytes);
         writeBytes(logOf(file), bytes.substr(100, 700));
       }},
      {"a prefs table of another shape",
       [](const fs::path& file) {
         runSql(file,
                "CREATE TABLE prefs(name TEXT PRIMARY KEY, amount REAL); INSERT INTO prefs VALUES('kills', "
                "3.5);");
       }},
      {"a value stored as text, still in the log",
       [](const fs::path& file) {
         // INTEGER affinity converts only text that looks like a number, so 'loud' stays text. The
         // valid 'kills' row beside it must not be salvaged: the test expects 0 for it.
         runSql(file,
                "PRAGMA journal_mode=WAL;"
                "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER);"
                "INSERT INTO prefs VALUES('kills', 3), ('volume', 'loud');",
                true);
         ASSERT_TRUE(fs::exists(logOf(file)));
       }},
      {"a value beyond 32 bits",
       [](const fs::path& file) {
         // 4294967296 is 2 to the 32nd; cut to 32 bits it would become 0 and pass for an ordinary
         // value.
         runSql(file,
                "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER);"
                "INSERT INTO prefs VALUES('volume', 4), ('kills', 4294967296);");
       }},
      {"a database of something else",
       [](const fs::path& file) {
         runSql(file, "CREATE TABLE songs(title TEXT); INSERT INTO songs VALUES('kills');");
       }},
      {"a damaged index under intact rows",
       [](const fs::path& file) {
         // Page 2 holds the rows, page 3 the key index only an integrity check reads.
         runSql(file,
                "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER);"
                "INSERT INTO prefs VALUES('kills', 3), ('volume', 4);");
         std::string bytes = readBytes(file);
         ASSERT_EQ(bytes.size(), 3u * 4096u);
         // Page 3 starts at byte 8192. The first 8 bytes, its b-tree header, stay intact, so only
         // the index entries are ruined.
         std::fill(bytes.begin() + 2 * 4096 + 8, bytes.end(), '\x5a');
         writeBytes(file, bytes);
       }},
      {"a damaged page",
       [](const fs::path& file) {
         {
           PreferenceStore store(file);
           // Enough rows to push the file past three pages, so the page overwritten below is full
           // of real content.
           for (int i = 0; i < 400; ++i) store.set("key number " + std::to_string(i), i);
           store.set("kills", 9);
         }
         std::string bytes = readBytes(file);
         ASSERT_GT(bytes.size(), 3u * 4096u);
         // Overwrites bytes 4096 to 8191 and spares the first page, so the file still looks like a
         // database with a valid header and schema.
         std::fill(bytes.begin() + 4096, bytes.begin() + 2 * 4096, '\xa5');
         writeBytes(file, bytes);
       }},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    emptyDir();
    c.make(file());
    const std::string original = readBytes(file());
    // Also catches a case whose own setup failed, since an ASSERT inside the lambda does not stop
    // this test.
    ASSERT_FALSE(original.empty());
    const bool hadLog = fs::exists(logOf(file()));
    // Read before the store opens the file, because opening or closing it may change or remove the
    // log.
    const std::string originalLog = readBytes(logOf(file()));
    Log::clear();
    {
      PreferenceStore store(file());
      EXPECT_TRUE(errorNaming(file())) << "logged: " << firstError();
      EXPECT_TRUE(store.persistent());
      EXPECT_EQ(store.get("kills"), 0);
      EXPECT_TRUE(store.all().empty());
      store.set("kills", 7);
    }
    const std::vector<fs::path> kept = keptAside(dir_);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readBytes(kept[0]), original);
    // The log belongs to the kept copy: left behind, it would be replayed
    // into the fresh store.
    if (hadLog) {
      EXPECT_EQ(readBytes(logOf(kept[0])), originalLog);
    }

    Log::clear();
    PreferenceStore reopened(file());
    EXPECT_FALSE(errorLogged()) << firstError();
    EXPECT_EQ(reopened.all(), (std::vector<std::pair<std::string, int>>{{"kills", 7}}));
  }
}

TEST_F(PreferenceStoreTest, EveryDamagedCopyIsKept) {
  writeBytes(file(), std::string(2000, 'x'));
  { PreferenceStore store(file()); }
  // Damages the same path again straight away, so a second copy that reused the first one's name
  // would overwrite it.
  writeBytes(file(), std::string(2000, 'y'));
  { PreferenceStore store(file()); }
  std::vector<std::string> contents;
  for (const fs::path& kept : keptAside(dir_)) contents.push_back(readBytes(kept));
  // Directory iteration has no fixed order.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{std::string(2000, 'x'), std::string(2000, 'y')}));
}

struct UnusableCase {
  const char* name;
  const char* file;  // under the test folder
  void (*make)(const fs::path& dir);
};

TEST_F(PreferenceStoreTest, UnusablePathIsLeftAloneAndRunsFromMemory) {
  const UnusableCase cases[] = {
      {"a folder at the path", "prefs.sqlite",
       [](const fs::path& dir) {
         fs::create_directories(dir / "prefs.sqlite");
         writeBytes(dir / "prefs.sqlite" / "note", "mine");
       }},
      {"a file where its folder belongs", "blocker/prefs.sqlite",
       [](const fs::path& dir) { writeBytes(dir / "blocker", "not a folder"); }},
  };
  for (const UnusableCase& c : cases) {
    SCOPED_TRACE(c.name);
    emptyDir();
    c.make(dir_);
    const std::map<std::string, std::string> before = snapshot(dir_);
    const fs::path path = dir_ / c.file;
    {
      PreferenceStore store(path);
      EXPECT_TRUE(errorNaming(path)) << "logged: " << firstError();
      EXPECT_FALSE(store.persistent());
      store.set("volume", 3);
      EXPECT_EQ(store.get("volume"), 3);
    }
    // Compared after the store is gone, so files it might leave behind on closing count too.
    EXPECT_EQ(snapshot(dir_), before);
  }
}

TEST_F(PreferenceStoreTest, FileWithoutPermissionIsNeverWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  {
    PreferenceStore store(file());
    store.set("kills", 5);
  }
  const std::string original = readBytes(file());
  struct Case {
    fs::perms perms;
    int expected;  // what reads give: the file's value when it can still be read
  };
  // With read permission the store still serves the file's 5, without any it starts at 0; in both
  // cases the new 6 lives in memory only.
  for (const Case& c : {Case{fs::perms::owner_read, 5}, Case{fs::perms::none, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.perms));
    Log::clear();
    fs::permissions(file(), c.perms);
    {
      PreferenceStore store(file());
      EXPECT_TRUE(errorNaming(file())) << "logged: " << firstError();
      EXPECT_FALSE(store.persistent());
      EXPECT_EQ(store.get("kills"), c.expected);
      store.set("kills", 6);
      EXPECT_EQ(store.get("kills"), 6);
    }
    // Gives access back so the bytes can be compared; the test itself could not read the file
    // under perms::none.
    fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readBytes(file()), original);
    EXPECT_TRUE(keptAside(dir_).empty());
  }
}

TEST_F(PreferenceStoreTest, FailedWriteKeepsValueAndIsRetried) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A file size limit makes the write-ahead log run out of room the way a
    // full disk would; it needs its own process because the limit is global.
    Log::clear();
    PreferenceStore store(file());
    if (!store.persistent()) _exit(1);
    rlimit roomy{};
    getrlimit(RLIMIT_FSIZE, &roomy);
    // By default SIGXFSZ kills the process; ignored, the oversized write fails with an error that
    // SQLite can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit tight = roomy;
    // Only the soft limit drops, to 32768 bytes, so the process may raise it again later without
    // privileges.
    tight.rlim_cur = 32 * 1024;
    setrlimit(RLIMIT_FSIZE, &tight);
    // Every set carries a new value, so each one has something to write and the log grows until
    // the limit stops it; 1000 bounds the loop if nothing fails.
    int value = 0;
    while (!errorLogged() && value < 1000) store.set("kills", ++value);
    if (!errorLogged()) _exit(2);
    if (!errorNaming(file())) _exit(3);
    if (store.get("kills") != value) _exit(4);
    setrlimit(RLIMIT_FSIZE, &roomy);
    Log::clear();
    store.set("kills", value);
    store.set("failed_at", value);
    _exit(errorLogged() ? 5 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Indexed by the child's exit code; larger codes are clamped to the last entry.
  const char* why[] = {"",
                       "store did not open",
                       "no write ever failed",
                       "the failure was not logged against the file",
                       "the failed value was not kept in memory",
                       "writing again after room was made failed"};
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  ASSERT_EQ(WEXITSTATUS(status), 0) << why[std::min(WEXITSTATUS(status), 5)];
  PreferenceStore store(file());
  EXPECT_FALSE(errorLogged()) << firstError();
  // The loop stops at the first logged error, so a value above 1 shows that at least one write
  // went through before the limit was hit.
  EXPECT_GT(store.get("failed_at"), 1);
  // Setting the same value again must not be skipped while the file lacks it.
  EXPECT_EQ(store.get("kills"), store.get("failed_at"));
}

TEST_F(PreferenceStoreTest, TwoInstancesWritingInTurnKeepBothKeys) {
  {
    PreferenceStore first(file());
    PreferenceStore second(file());
    // Both stores were opened before either key existed, so one that wrote back its whole view of
    // the file would wipe the other's key.
    for (int v = 1; v <= 20; ++v) {
      first.set("first", v);
      second.set("second", -v);
    }
  }
  PreferenceStore store(file());
  EXPECT_FALSE(errorLogged()) << firstError();
  EXPECT_EQ(store.get("first"), 20);
  EXPECT_EQ(store.get("second"), -20);
}

TEST_F(PreferenceStoreTest, RunningCopiesWritingAtOnceKeepEachOthersKeys) {
  constexpr int kRounds = 20;
  constexpr int kCopies = 4;
  constexpr int kWrites = 20;
  // Copies collide hardest when they start together on a file that does not
  // exist yet, so every round begins with an empty folder.
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    emptyDir();
    // A starting gate: the children block reading it, and when the parent closes it they all see
    // end of file together. That read returns 0, so only a negative result is a failure.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int copy = 0; copy < kCopies; ++copy) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        // A child that kept its copy of the write end would hold the gate shut for itself and the
        // others.
        close(gate[1]);
        char ignored;
        if (read(gate[0], &ignored, 1) < 0) _exit(2);
        Log::clear();
        bool persistent = false;
        {
          // A set that meets another copy's lock waits in memory for a
          // later try; the store's end is the last of them.
          PreferenceStore store(file());
          persistent = store.persistent();
          for (int v = 1; v <= kWrites; ++v) store.set("copy " + std::to_string(copy), v);
        }
        // _exit runs no destructors, so the store has its own scope above, and the log is checked
        // only once its closing writes are done.
        _exit(persistent && !errorLogged() ? 0 : 1);
      }
      children.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);
    for (const pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    PreferenceStore store(file());
    EXPECT_FALSE(errorLogged()) << firstError();
    for (int copy = 0; copy < kCopies; ++copy) EXPECT_EQ(store.get("copy " + std::to_string(copy)), kWrites);
  }
}

using test::EnvironmentVariable;

TEST(PreferenceStorePath, FollowsDataHomeOnlyWhenAbsolute) {
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* expected;
  };
  const Case cases[] = {
      {"/srv/data", "/srv/data/prowl/prefs.sqlite"},
      {nullptr, "/home/hunter/.local/share/prowl/prefs.sqlite"},
      {"", "/home/hunter/.local/share/prowl/prefs.sqlite"},
      {"relative/data", "/home/hunter/.local/share/prowl/prefs.sqlite"},
  };
  // Pins the home folder so the expected fallback paths do not depend on who runs the test.
  const EnvironmentVariable home("HOME", "/home/hunter");
  for (const Case& c : cases) {
    // A null pointer cannot stand in for a C string in the trace, so the unset case gets a label.
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    const EnvironmentVariable xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(PreferenceStore::defaultPath(), fs::path(c.expected));
  }
}

}  // namespace
}  // namespace prowl
