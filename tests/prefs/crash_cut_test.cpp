// The preference store under the worst a player's machine does to it: the
// game killed in the middle of saving a level clear, the disk filling up, and
// a data folder the game may not write.
//
// The kills are exact: the writer runs with an SQLite file layer of the
// test's own that passes every call on to the real one and counts each write,
// sync, truncate, delete and shared-memory lock or barrier. A first run records the
// whole sequence of such calls; then one writer per call is killed right
// there (and, for a write, once more after half of it reached the file), so
// every step of SQLite's commit and checkpoint is cut at least once.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "support/sqlite_check.h"

namespace prowl {
namespace {
namespace fs = std::filesystem;

using Values = std::map<std::string, int>;

struct Set {
  std::string key;
  int value;
};

// What clearing missions first..last writes, in the order the game writes it:
// the unlock and the cleared flag on the level-cleared panel, the chosen
// mission on Next, then the new level's status keys.
std::vector<Set> levelClears(int first, int last) {
  std::vector<Set> sets;
  for (int mission = first; mission <= last; ++mission) {
    sets.push_back({"levelscleared", mission + 2});
    sets.push_back({"LevelClear", 1});
    sets.push_back({"RewardVideo", mission});
    sets.push_back({"MissionSelected", mission + 1});
    sets.push_back({"LevelClear", 0});
    sets.push_back({"Pause", mission % 2});
  }
  return sets;
}

// ---- the counting file layer (lives in the writer processes only)

enum class OpKind : char { Write, Sync, Truncate, Delete, ShmLock, ShmBarrier };

struct Op {
  int set;  // index of the set under way; -1 while opening, sets.size() while closing
  OpKind kind;
};

struct CutPlan {
  long at = 0;        // 1-based call to die at; 0: never
  bool torn = false;  // a write reaches the file half done first
};

struct Layer {
  sqlite3_vfs* real = nullptr;
  sqlite3_vfs vfs{};
  sqlite3_io_methods methods{};
  CutPlan cut;
  long calls = 0;
  int set = -1;
  std::vector<Op> trace;
};
Layer layer;

struct LayerFile {
  const sqlite3_io_methods* methods;
  // The real file follows.
};

sqlite3_file* realFile(sqlite3_file* f) {
  return reinterpret_cast<sqlite3_file*>(reinterpret_cast<LayerFile*>(f) + 1);
}

void counted(OpKind kind, sqlite3_file* f = nullptr, const void* data = nullptr, int amount = 0,
             sqlite3_int64 offset = 0) {
  ++layer.calls;
  layer.trace.push_back({layer.set, kind});
  if (layer.calls != layer.cut.at) return;
  if (layer.cut.torn && data) {
    sqlite3_file* r = realFile(f);
    r->pMethods->xWrite(r, data, amount / 2, offset);
  }
  raise(SIGKILL);
}

int layerClose(sqlite3_file* f) {
  sqlite3_file* r = realFile(f);
  return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int layerRead(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
  return realFile(f)->pMethods->xRead(realFile(f), data, amount, offset);
}
int layerWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
  counted(OpKind::Write, f, data, amount, offset);
  return realFile(f)->pMethods->xWrite(realFile(f), data, amount, offset);
}
int layerTruncate(sqlite3_file* f, sqlite3_int64 size) {
  counted(OpKind::Truncate);
  return realFile(f)->pMethods->xTruncate(realFile(f), size);
}
int layerSync(sqlite3_file* f, int flags) {
  counted(OpKind::Sync);
  return realFile(f)->pMethods->xSync(realFile(f), flags);
}
int layerFileSize(sqlite3_file* f, sqlite3_int64* size) {
  return realFile(f)->pMethods->xFileSize(realFile(f), size);
}
int layerLock(sqlite3_file* f, int level) { return realFile(f)->pMethods->xLock(realFile(f), level); }
int layerUnlock(sqlite3_file* f, int level) { return realFile(f)->pMethods->xUnlock(realFile(f), level); }
int layerCheckReserved(sqlite3_file* f, int* out) {
  return realFile(f)->pMethods->xCheckReservedLock(realFile(f), out);
}
int layerFileControl(sqlite3_file* f, int op, void* arg) {
  return realFile(f)->pMethods->xFileControl(realFile(f), op, arg);
}
int layerSectorSize(sqlite3_file* f) { return realFile(f)->pMethods->xSectorSize(realFile(f)); }
int layerDevice(sqlite3_file* f) { return realFile(f)->pMethods->xDeviceCharacteristics(realFile(f)); }
int layerShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return realFile(f)->pMethods->xShmMap(realFile(f), region, size, extend, out);
}
int layerShmLock(sqlite3_file* f, int offset, int n, int flags) {
  counted(OpKind::ShmLock);
  return realFile(f)->pMethods->xShmLock(realFile(f), offset, n, flags);
}
void layerShmBarrier(sqlite3_file* f) {
  counted(OpKind::ShmBarrier);
  realFile(f)->pMethods->xShmBarrier(realFile(f));
}
int layerShmUnmap(sqlite3_file* f, int deleteFlag) {
  return realFile(f)->pMethods->xShmUnmap(realFile(f), deleteFlag);
}
int layerFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return realFile(f)->pMethods->xFetch(realFile(f), offset, amount, out);
}
int layerUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
  return realFile(f)->pMethods->xUnfetch(realFile(f), offset, p);
}

int layerOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  sqlite3_file* r = realFile(f);
  r->pMethods = nullptr;
  const int rc = layer.real->xOpen(layer.real, name, r, flags, outFlags);
  // SQLite closes a file through our methods only when they are set.
  reinterpret_cast<LayerFile*>(f)->methods = r->pMethods ? &layer.methods : nullptr;
  return rc;
}
int layerDelete(sqlite3_vfs*, const char* name, int syncDir) {
  counted(OpKind::Delete);
  return layer.real->xDelete(layer.real, name, syncDir);
}

// Puts the counting layer under every connection this process opens from now on.
void installLayer(CutPlan cut) {
  layer.real = sqlite3_vfs_find("unix");
  layer.cut = cut;
  layer.calls = 0;
  layer.set = -1;
  layer.trace.clear();
  layer.trace.reserve(1 << 16);
  layer.vfs = *layer.real;
  layer.vfs.zName = "prowl-cut";
  layer.vfs.szOsFile = static_cast<int>(sizeof(LayerFile)) + layer.real->szOsFile;
  layer.vfs.xOpen = layerOpen;
  layer.vfs.xDelete = layerDelete;
  layer.methods = sqlite3_io_methods{3,
                                     layerClose,
                                     layerRead,
                                     layerWrite,
                                     layerTruncate,
                                     layerSync,
                                     layerFileSize,
                                     layerLock,
                                     layerUnlock,
                                     layerCheckReserved,
                                     layerFileControl,
                                     layerSectorSize,
                                     layerDevice,
                                     layerShmMap,
                                     layerShmLock,
                                     layerShmBarrier,
                                     layerShmUnmap,
                                     layerFetch,
                                     layerUnfetch};
  sqlite3_vfs_register(&layer.vfs, 1);
}

bool anyError() {
  for (const LogLine& line : Log::lines())
    if (line.level == LogLevel::Error) return true;
  return false;
}

std::string firstError() {
  for (const LogLine& line : Log::lines())
    if (line.level == LogLevel::Error) return line.text;
  return {};
}

// The writer: opens the store, makes every set, closes it. With trace >= 0 it
// sends what it recorded there before it ends.
[[noreturn]] void writer(const fs::path& file, const std::vector<Set>& sets, CutPlan cut, int trace) {
  Log::setEcho(false);
  Log::clear();
  installLayer(cut);
  {
    PreferenceStore store(file);
    if (!store.persistent() || anyError()) _exit(3);
    for (std::size_t i = 0; i < sets.size(); ++i) {
      layer.set = static_cast<int>(i);
      store.set(sets[i].key, sets[i].value);
      if (anyError()) _exit(4);
    }
    layer.set = static_cast<int>(sets.size());
  }
  if (trace >= 0) {
    const auto bytes = static_cast<ssize_t>(layer.trace.size() * sizeof(Op));
    const char* at = reinterpret_cast<const char*>(layer.trace.data());
    for (ssize_t done = 0; done < bytes;) {
      const ssize_t n = write(trace, at + done, static_cast<std::size_t>(bytes - done));
      if (n <= 0) _exit(5);
      done += n;
    }
  }
  _exit(0);
}

// ---- files

// Shared memory files live in RAM, and so may the test's: a kill keeps what
// the kernel was handed, so syncing to a disk would only make the run slow.
fs::path scratchRoot() {
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path();
}

constexpr const char* kCompanions[] = {"", "-wal", "-shm", "-journal"};

void copyStore(const fs::path& from, const fs::path& to) {
  for (const char* suffix : kCompanions) {
    fs::path src = from, dst = to;
    src += suffix;
    dst += suffix;
    std::error_code ec;
    fs::remove(dst, ec);
    if (fs::exists(src)) fs::copy_file(src, dst);
  }
}

using test::integrityCheck;

std::vector<std::pair<std::string, int>> listed(const Values& values) {
  return {values.begin(), values.end()};
}

std::string show(const std::vector<std::pair<std::string, int>>& values) {
  std::string out;
  for (const auto& [key, value] : values) out += key + "=" + std::to_string(value) + " ";
  return out;
}

bool anyAside(const fs::path& dir) {
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().find(".corrupt-") != std::string::npos) return true;
  return false;
}

int waitFor(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return status;
}

class CrashCut : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    static int serial = 0;
    dir_ = scratchRoot() / ("prowl-cut-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "seed");
    fs::create_directories(dir_ / "cut");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    Log::clear();
  }

  fs::path dir_;
};

struct Start {
  const char* name;
  // Sets made and left in the log before the save, as a game that was
  // killed after them leaves it; 0 makes no file at all.
  int earlierSets;
};

// Leaves `count` sets in the log of a store at `file`, never folded into the
// database. Small pages keep the log small: the fold comes after a count of
// pages, whatever their size, and the cut runs copy the log every time.
Values seed(const fs::path& file, int count) {
  Values values;
  if (count == 0) return values;
  const pid_t child = fork();
  if (child == 0) {
    Log::setEcho(false);
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(
            db,
            "PRAGMA page_size=512; PRAGMA journal_mode=WAL;"
            "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;",
            nullptr, nullptr, nullptr) != SQLITE_OK)
      _exit(2);
    sqlite3_close(db);
    PreferenceStore store(file);
    for (int i = 1; i <= count; ++i) store.set("distance", i);
    store.set("levelscleared", 2);
    _exit(store.persistent() && !anyError() ? 0 : 1);
  }
  const int status = waitFor(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "seeding failed, status " << status;
  values["distance"] = count;
  values["levelscleared"] = 2;
  return values;
}

// The calls the uncut writer makes, in order.
std::vector<Op> traceOf(const fs::path& seedFile, const fs::path& file, const std::vector<Set>& sets) {
  std::vector<Op> trace;
  copyStore(seedFile, file);
  int fds[2];
  if (pipe(fds) != 0) return trace;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    writer(file, sets, {}, fds[1]);
  }
  close(fds[1]);
  Op op{};
  while (read(fds[0], &op, sizeof op) == static_cast<ssize_t>(sizeof op)) trace.push_back(op);
  close(fds[0]);
  const int status = waitFor(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "uncut writer failed, status " << status;
  return trace;
}

TEST_F(CrashCut, EveryCutOfALevelClearKeepsOldOrNewValues) {
  // The second start's log is a few pages short of the size at which SQLite
  // folds it into the database, so that fold falls inside the save.
  const Start starts[] = {{"a first run, no file yet", 0}, {"a store whose log is nearly full", 990}};
  const std::vector<Set> sets = levelClears(1, 6);
  // Two writers at a time: one is cut while the other's file is checked.
  constexpr int kSlots = 2;
  long cutsMade = 0;
  for (const Start& start : starts) {
    SCOPED_TRACE(start.name);
    fs::remove_all(dir_ / "seed");
    fs::create_directories(dir_ / "seed");
    const fs::path seedFile = dir_ / "seed" / "prefs.sqlite";
    // states[k]: the values after the first k sets.
    std::vector<Values> states{seed(seedFile, start.earlierSets)};
    for (const Set& s : sets) {
      states.push_back(states.back());
      states.back()[s.key] = s.value;
    }

    const std::vector<Op> trace = traceOf(seedFile, dir_ / "cut" / "prefs.sqlite", sets);
    ASSERT_GT(trace.size(), sets.size());
    {
      PreferenceStore store(dir_ / "cut" / "prefs.sqlite");
      ASSERT_EQ(store.all(), listed(states.back()));
    }
    std::vector<CutPlan> cuts;
    for (std::size_t i = 0; i < trace.size(); ++i) {
      cuts.push_back({static_cast<long>(i + 1), false});
      if (trace[i].kind == OpKind::Write) cuts.push_back({static_cast<long>(i + 1), true});
    }

    struct Running {
      pid_t pid = -1;
      CutPlan cut;
    };
    Running slots[kSlots];
    auto slotFile = [&](int slot) { return dir_ / ("cut" + std::to_string(slot)) / "prefs.sqlite"; };
    for (int slot = 0; slot < kSlots; ++slot) fs::create_directories(slotFile(slot).parent_path());

    auto check = [&](int slot) {
      const CutPlan cut = slots[slot].cut;
      const int status = waitFor(slots[slot].pid);
      slots[slot].pid = -1;
      const Op& at = trace[static_cast<std::size_t>(cut.at - 1)];
      SCOPED_TRACE("cut at call " + std::to_string(cut.at) + (cut.torn ? " (half written)" : "") +
                   ", during set " + std::to_string(at.set));
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
          << "the writer was not cut where the uncut one made that call, status " << status;
      ++cutsMade;

      Log::clear();
      std::vector<std::pair<std::string, int>> found;
      {
        PreferenceStore store(slotFile(slot));
        ASSERT_FALSE(anyError()) << firstError();
        ASSERT_TRUE(store.persistent());
        found = store.all();
      }
      // Every set before the cut one is in, the cut one is either wholly in
      // or not at all, and nothing after it is.
      if (at.set < 0 || at.set >= static_cast<int>(sets.size())) {
        const Values& only = states[at.set < 0 ? 0 : sets.size()];
        ASSERT_EQ(found, listed(only)) << "found " << show(found);
      } else {
        const auto k = static_cast<std::size_t>(at.set);
        ASSERT_TRUE(found == listed(states[k]) || found == listed(states[k + 1]))
            << "found " << show(found) << "\nold   " << show(listed(states[k])) << "\nnew   "
            << show(listed(states[k + 1]));
      }
      ASSERT_EQ(integrityCheck(slotFile(slot)), "ok");
      ASSERT_FALSE(anyAside(slotFile(slot).parent_path()));
    };

    std::size_t next = 0;
    for (int turn = 0; next < cuts.size() || slots[0].pid > 0 || slots[1].pid > 0; ++turn) {
      const int slot = turn % kSlots;
      if (slots[slot].pid > 0) check(slot);
      if (HasFatalFailure()) {
        for (Running& r : slots)
          if (r.pid > 0) waitFor(r.pid);
        return;
      }
      if (next == cuts.size()) continue;
      copyStore(seedFile, slotFile(slot));
      slots[slot].cut = cuts[next++];
      slots[slot].pid = fork();
      ASSERT_GE(slots[slot].pid, 0);
      if (slots[slot].pid == 0) writer(slotFile(slot), sets, slots[slot].cut, -1);
    }
  }
  EXPECT_GE(cutsMade, 1000);
}

// What a writer found out about itself, sent to the test as one line of text.
class Verdict {
 public:
  void fail(const std::string& why) {
    if (text_.empty()) text_ = why;
  }
  [[noreturn]] void send(int fd) const {
    const std::string out = text_.empty() ? "ok" : text_;
    const ssize_t n = write(fd, out.data(), out.size());
    _exit(n == static_cast<ssize_t>(out.size()) ? 0 : 9);
  }

 private:
  std::string text_;
};

std::string receiveVerdict(pid_t child, int fd) {
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  const int status = waitFor(child);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the writer did not end normally, status " + std::to_string(status) + ": " + text;
  return text;
}

bool errorNaming(const fs::path& file) {
  for (const LogLine& line : Log::lines())
    if (line.level == LogLevel::Error && line.text.find(file.string()) != std::string::npos) return true;
  return false;
}

// A player keeps playing on a full disk: every value holds in memory, the
// failure is logged against the file, and what was saved before stays saved.
TEST_F(CrashCut, FullDiskKeepsSavedValuesAndPlaysOnFromMemory) {
  struct Case {
    const char* name;
    bool earlierSave;  // missions 1 and 2 were saved in an earlier run
    long room;         // bytes any file may grow to in the writer (as a full disk allows)
    bool partly;       // the disk fills in the middle of the save
  };
  // SQLite needs 32 KiB of shared memory file beside the log; a page takes
  // 4 KiB and a little in the log.
  constexpr long kIndex = 32 * 1024, kPage = 4096 + 24;
  const Case cases[] = {
      {"full before the first save", false, 0, false},
      {"full before the game starts", true, 0, false},
      {"no room for the log's index", true, kIndex / 2, false},
      {"full after a few pages of the save", true, kIndex + 32 + 3 * kPage, true},
      {"full late in the save", true, kIndex + 32 + 12 * kPage, true},
  };
  const std::vector<Set> earlier = levelClears(1, 2);
  const std::vector<Set> later = levelClears(3, 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / "full";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "prefs.sqlite";
    Values before;
    if (c.earlierSave) {
      PreferenceStore store(file);
      for (const Set& s : earlier) {
        store.set(s.key, s.value);
        before[s.key] = s.value;
      }
      store.set("vol", 1);
      before["vol"] = 1;
    }
    Values after = before;
    for (const Set& s : later) after[s.key] = s.value;

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      Log::setEcho(false);
      Log::clear();
      Verdict verdict;
      // The limit is process-wide, hence the child; SIGXFSZ would end it.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = static_cast<rlim_t>(c.room);
      setrlimit(RLIMIT_FSIZE, &limit);
      PreferenceStore store(file);
      for (const auto& [key, value] : before)
        if (store.get(key) != value) verdict.fail("the saved " + key + " did not load; " + firstError());
      for (const Set& s : later) store.set(s.key, s.value);
      if (!errorNaming(file)) verdict.fail("no error naming the file was logged");
      if (store.all() != listed(after)) verdict.fail("memory holds " + show(store.all()));
      verdict.send(fds[1]);
    }
    close(fds[1]);
    EXPECT_EQ(receiveVerdict(child, fds[0]), "ok");

    Log::clear();
    PreferenceStore store(file);
    EXPECT_FALSE(anyError()) << firstError();
    EXPECT_TRUE(store.persistent());
    EXPECT_EQ(integrityCheck(file), "ok");
    EXPECT_FALSE(anyAside(folder));
    // Some of the later sets may have gone in before the disk filled, and
    // only whole sets, in order: what is there is the values after the first
    // k of them.
    Values prefix = before;
    bool matched = store.all() == listed(prefix);
    for (const Set& s : later) {
      prefix[s.key] = s.value;
      matched = matched || store.all() == listed(prefix);
    }
    EXPECT_TRUE(matched) << "found " << show(store.all());
    if (c.partly) {
      EXPECT_NE(store.all(), listed(before)) << "nothing of the save went in";
      EXPECT_NE(store.all(), listed(after)) << "all of the save went in";
    } else {
      EXPECT_EQ(store.all(), listed(before));
    }
  }
}

// Everything under dir (names, sizes and a digest of the bytes), so a test
// can tell that the store left it alone.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  if (!fs::exists(dir, ec)) return tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    std::string& line = tree[fs::relative(entry.path(), dir).string()];
    if (entry.is_directory()) {
      line = "<folder>";
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    line = std::to_string(bytes.size()) + " bytes, digest " + std::to_string(std::hash<std::string>{}(bytes));
  }
  return tree;
}

// Permission bits do not bind root, and the test may well run as root: the
// writer then becomes an ordinary user first.
bool becomeOrdinaryUser() {
  if (geteuid() != 0) return true;
  constexpr uid_t kNobody = 65534;
  return setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
         setresuid(kNobody, kNobody, kNobody) == 0;
}

TEST_F(CrashCut, ReadOnlyPlaceKeepsTheFileAndPlaysOnFromMemory) {
  struct Case {
    const char* name;
    bool saved;                // a store with values is there
    fs::perms folder, stored;  // of the store's folder and file
    const char* elsewhere;     // a path outside the test folder, used instead
  };
  const fs::perms all = fs::perms::all;
  const fs::perms readable = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  const fs::perms readOnlyFile = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const Case cases[] = {
      {"a read-only folder holding a writable store", true, readable, all, nullptr},
      {"a read-only store in a writable folder", true, all, readOnlyFile, nullptr},
      {"a read-only folder and no store yet", false, readable, all, nullptr},
      {"a read-only file system", false, all, all, "/proc/self/prowl/prefs.sqlite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / "locked";
    std::error_code ec;
    if (fs::exists(folder)) fs::permissions(folder, all, ec);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = c.elsewhere ? fs::path(c.elsewhere) : folder / "prefs.sqlite";
    Values saved;
    if (c.saved) {
      PreferenceStore store(file);
      for (const Set& s : levelClears(1, 3)) {
        store.set(s.key, s.value);
        saved[s.key] = s.value;
      }
      ASSERT_TRUE(store.persistent());
    }
    if (c.saved) fs::permissions(file, c.stored);
    fs::permissions(folder, c.folder);
    const std::map<std::string, std::string> untouched = snapshot(folder);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      Log::setEcho(false);
      Log::clear();
      Verdict verdict;
      if (!becomeOrdinaryUser()) verdict.fail("could not drop to an ordinary user");
      PreferenceStore store(file);
      if (!errorNaming(file)) verdict.fail("no error naming the file was logged");
      if (store.persistent()) verdict.fail("the store claims to save");
      if (store.all() != listed(saved)) verdict.fail("it loaded " + show(store.all()) + "; " + firstError());
      Values playing = saved;
      for (const Set& s : levelClears(4, 5)) {
        store.set(s.key, s.value);
        playing[s.key] = s.value;
      }
      if (store.all() != listed(playing)) verdict.fail("memory holds " + show(store.all()));
      verdict.send(fds[1]);
    }
    close(fds[1]);
    EXPECT_EQ(receiveVerdict(child, fds[0]), "ok");

    // SQLite may leave its empty companion files beside a store it could
    // only read; the store itself must be as it was.
    std::map<std::string, std::string> after = snapshot(folder);
    for (const char* suffix : {"-wal", "-shm"})
      if (after.count(std::string("prefs.sqlite") + suffix) &&
          !untouched.count(std::string("prefs.sqlite") + suffix))
        after.erase(std::string("prefs.sqlite") + suffix);
    EXPECT_EQ(after, untouched);
    fs::permissions(folder, all);
    if (c.saved) {
      fs::permissions(file, all);
      Log::clear();
      PreferenceStore store(file);
      EXPECT_FALSE(anyError()) << firstError();
      EXPECT_EQ(store.all(), listed(saved));
    }
  }
}

}  // namespace
}  // namespace prowl
