// Hostile rows for what the game writes and keeps: files pointed at links,
// devices or the store itself, planted links in the cache and capture
// folders, two games sharing one store, a campaign next to a running game,
// another program holding the store's lock, and content paths that try to
// leave the content folder. Each row asserts the sound behaviour and that
// nothing was lost.
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game_runtime.h"
#include "game/flow/flow_state.h"
#include "game/flow/game_manager.h"
#include "game/flow/menu.h"
#include "nav/nav_rig.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/render_world.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/button.h"
#include "platform/window/gl_window.h"
#include "support/run_binary.h"
#include "support/scene_lookup.h"
#include "support/scratch_dir.h"

namespace prowl::hostile_test {
namespace {

namespace fs = std::filesystem;
using test::readWholeFile;

class Scratch : public test::ScratchDir {
 public:
  Scratch() : ScratchDir("prowl-hostile") {}
};

// The stream is a temporary, so the file is flushed and closed when this statement ends and the
// next line can read it or hand it to another process. An existing file is emptied first.
void writeText(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// What a folder holds, by name: the kind of each entry and, for files and
// links, what they hold or point at.
std::map<std::string, std::string> snapshot(const fs::path& folder, const std::string& skipPrefix = "") {
  std::map<std::string, std::string> out;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    // A search from position 0 matches at the start of the name and nowhere else. Skipping
    // "store.sqlite" this way also drops names such as "store.sqlite-wal", whose bytes may change
    // when a run merely opens the store.
    if (!skipPrefix.empty() && name.rfind(skipPrefix, 0) == 0) continue;
    // lstat describes the link itself. With stat, a planted link would be recorded as whatever it
    // points at, and swapping the link for a plain file could go unnoticed.
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    // The mask drops the permission bits and keeps the kind, so a regular file holding "keep"
    // becomes "32768:keep". A folder, FIFO or device is recorded by its kind alone.
    std::string what = std::to_string(st.st_mode & S_IFMT) + ":";
    if (S_ISLNK(st.st_mode)) what += fs::read_symlink(e.path()).string();
    // Contents are read for regular files only, since opening a FIFO that has no writer would
    // block the test.
    if (S_ISREG(st.st_mode)) what += readWholeFile(e.path());
    out[name] = what;
  }
  return out;
}

// The store's values as a fresh reader of the file sees them.
std::map<std::string, int> storedValues(const fs::path& file) {
  // Stays empty when the file or its table cannot be read. Callers that index the result then get
  // 0 for a missing key, so a test that must tell "absent" from "zero" uses count().
  std::map<std::string, int> out;
  sqlite3* db = nullptr;
  // Opening read-only cannot create a missing file. Each call uses a connection of its own, so it
  // sees what has been committed and not what a WriteLock has set but still holds back.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW)
        out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int(st, 1);
    sqlite3_finalize(st);
  }
  // Closed on the failure path too, because SQLite usually hands back a handle even when the open
  // fails.
  sqlite3_close_v2(db);
  return out;
}

// The inode tells a file changed in place from one replaced by a rename, which has the same name
// but another number. A missing file gives 0.
ino_t inodeOf(const fs::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Another program's hold on the store: an open write transaction.
class WriteLock {
 public:
  explicit WriteLock(const fs::path& file) {
    sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    // A store that is just opening or saving may hold the lock for a moment, so the BEGIN below
    // waits up to 5 s for it instead of failing at once.
    sqlite3_busy_timeout(db_, 5000);
    // IMMEDIATE takes the write lock right away. A plain BEGIN would take it at the first write,
    // and the other side could still save in the meantime.
    held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~WriteLock() {
    // Destroying the lock commits, so whatever set() wrote becomes visible to others at that
    // moment. The commit has to come before the connection is closed.
    release();
    sqlite3_close_v2(db_);
  }
  // A copy would commit and close the same connection a second time.
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  [[nodiscard]] bool held() const { return held_; }
  // Runs inside the open transaction, so the value reaches other readers with release(). It
  // overwrites without comparing, which lets a test put a higher value under a store that is
  // waiting to save a lower one.
  void set(const std::string& key, int value) {
    const std::string sql = "INSERT INTO prefs(key, value) VALUES('" + key + "', " + std::to_string(value) +
                            ") ON CONFLICT(key) DO UPDATE SET value = excluded.value";
    sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  }
  void release() {
    if (held_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    // Cleared so that the destructor's call does nothing after an explicit release.
    held_ = false;
  }

 private:
  sqlite3* db_ = nullptr;
  bool held_ = false;
};

bool logged(const std::string& part) {
  for (const LogLine& l : Log::lines())
    if (l.text.find(part) != std::string::npos) return true;
  return false;
}

// ---- Dump and recording targets

TEST(HostileStore, DumpAndRecordingReplaceOnlyARegularFileOfTheirOwnAndNeverTheStore) {
  // Every row is run once with each option. A row passes either by being written or by being
  // refused with the given text, and in both cases the store and the files around the target must
  // be as before.
  struct Row {
    const char* what;
    // Makes the target in `dir` (beside the store "store.sqlite") and returns
    // the path to pass; empty when this machine cannot make it.
    std::function<std::string(const fs::path& dir)> make;
    const char* refusal;  // null: written; else a part of the error
  };
  const Row rows[] = {
      {"a new file", [](const fs::path& d) { return (d / "out").string(); }, nullptr},
      {"an earlier file of its own",
       [](const fs::path& d) {
         writeText(d / "out", "old");
         return (d / "out").string();
       },
       nullptr},
      {"a link to another file",
       [](const fs::path& d) {
         // The victim's text is part of the folder snapshot, so a write that followed the link
         // would show up as a changed entry.
         writeText(d / "victim", "keep");
         fs::create_symlink(d / "victim", d / "out");
         return (d / "out").string();
       },
       "is a link"},
      {"a link to nothing yet",
       [](const fs::path& d) {
         // Opening this name for writing would create "nothing" through the link, which the
         // snapshot would show as a new entry.
         fs::create_symlink(d / "nothing", d / "out");
         return (d / "out").string();
       },
       "is a link"},
      {"a FIFO",
       [](const fs::path& d) {
         ::mkfifo((d / "out").c_str(), 0644);
         // A plain open for writing blocks on a FIFO without a reader, so the program has to look
         // at the kind of the target before it opens it.
         return (d / "out").string();
       },
       "is a FIFO"},
      {"a device (the null device's numbers)",
       [](const fs::path& d) {
         // Making a device node usually needs root. The empty string makes the loop skip the row
         // for an ordinary user.
         return ::mknod((d / "out").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0 ? (d / "out").string()
                                                                                 : std::string();
       },
       "is a device"},
      {"a folder",
       [](const fs::path& d) {
         fs::create_directory(d / "out");
         return (d / "out").string();
       },
       "is a folder"},
      {"the store", [](const fs::path& d) { return (d / "store.sqlite").string(); },
       "is the preference store"},
      {"the store by another spelling",
       [](const fs::path& d) {
         // The folder must exist for "sub/.." to resolve. The path then differs from the store's
         // as text but names the same file, so comparing spellings is not enough.
         fs::create_directory(d / "sub");
         return (d / "sub" / ".." / "store.sqlite").string();
       },
       "is the preference store"},
      {"a hard link to the store",
       [](const fs::path& d) {
         // A hard link is an ordinary regular file to lstat, with no sign of being a link. It can
         // be recognised because it shares the store's inode.
         fs::create_hard_link(d / "store.sqlite", d / "alias");
         return (d / "alias").string();
       },
       "is the preference store"},
      {"the store's log", [](const fs::path& d) { return (d / "store.sqlite-wal").string(); },
       "is a file of the preference store"},
      {"a file of another user",
       [](const fs::path& d) {
         writeText(d / "out", "theirs");
         // Giving a file away usually takes root, so the row is skipped when chown fails. It is
         // also skipped when the test itself runs as user 65534, because the file would then be
         // its own.
         return ::chown((d / "out").c_str(), 65534, 65534) == 0 && ::geteuid() != 65534 ? (d / "out").string()
                                                                                        : std::string();
       },
       "belongs to another user"},
      {"a name too long", [](const fs::path& d) { return (d / std::string(300, 'x')).string(); },
       "File name too long"},
      {"a folder that does not exist", [](const fs::path& d) { return (d / "no" / "out").string(); },
       "No such file or directory"},
      {"the run script it plays", [](const fs::path& d) { return (d / "script.txt").string(); },
       "is the run script this run plays"},
  };
  for (const char* option : {"--dump", "--record"}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(option) + " to " + r.what);
      Scratch scratch;
      // The program's own output files go to the scratch folder, not here.
      const fs::path dir = scratch.dir() / "w";
      fs::create_directories(dir);
      const fs::path store = dir / "store.sqlite";
      {
        // Scoped so the seeding connection is closed before the inode is noted and the program
        // opens the store.
        PreferenceStore seeded(store);
        seeded.set("levelscleared", 7);
        seeded.set("MissionSelected", 3);
      }
      const ino_t storeInode = inodeOf(store);
      // Written before the target is made and the snapshot is taken: one row passes this very
      // script as its target, and its text must come through unchanged.
      writeText(dir / "script.txt", "# presses nothing\n");
      const std::string target = r.make(dir);
      if (target.empty()) continue;  // not possible for this user
      // Taken after the target is planted, so the planted entry belongs to the state to be kept.
      // The store's files are left out here and checked by inode and by value at the end of the
      // row.
      const auto before = snapshot(dir, "store.sqlite");
      const test::BinaryResult run =
          test::runProwl({"run", "--frames", "2", "--quiet", "--prefs", store.string(), "--input",
                          (dir / "script.txt").string(), option, target},
                         scratch.dir());
      if (r.refusal) {
        EXPECT_EQ(run.exit, 1) << run.err;
        EXPECT_NE(run.err.find(r.refusal), std::string::npos) << run.err;
        // The option is a C string, so one side is made a std::string to compare text and not
        // pointers. The error must also say which of the two outputs was refused.
        EXPECT_NE(run.err.find(option == std::string("--dump") ? "dump" : "recording"), std::string::npos)
            << run.err;
        // Nothing replaced, nothing created, no temporary left behind.
        EXPECT_EQ(snapshot(dir, "store.sqlite"), before);
      } else {
        EXPECT_EQ(run.exit, 0) << run.err;
        const std::string written = readWholeFile(target);
        EXPECT_EQ(written.rfind(option == std::string("--dump") ? "{" : "# recorded by prowl run", 0), 0u)
            << written.substr(0, 80);
        // "out" is expected to change, or to appear where there was none, so it is removed from
        // both sides. All that remains must match exactly, which also catches a temporary file
        // left beside the target.
        auto after = snapshot(dir, "store.sqlite");
        after.erase("out");
        auto expected = before;
        expected.erase("out");
        EXPECT_EQ(after, expected);
      }
      // Checked for refused and written rows alike: the store must still be the same file, holding
      // the two seeded values.
      EXPECT_EQ(inodeOf(store), storeInode);
      const std::map<std::string, int> kept{{"MissionSelected", 3}, {"levelscleared", 7}};
      EXPECT_EQ(storedValues(store), kept);
    }
  }
}

// ---- Cache and capture folders

TEST(HostileStore, NavMeshCacheNeverWritesThroughAPlantedLinkOrOverADevice) {
  std::string cacheName;
  {
    // The cache's file name is known once a mesh has been built, so a probe builds the same yard
    // the rows use and its name is where the rows plant their entries.
    nav_test::NavRig probe;
    probe.draft = std::make_unique<Scene>("Yard");
    probe.yard(8);
    probe.go();
    cacheName = fs::path(probe.nav.cacheFile()).filename().string();
  }
  ASSERT_FALSE(cacheName.empty());
  struct Row {
    const char* what;
    std::function<bool(const fs::path& folder, const fs::path& victim)> plant;  // false: cannot here
    bool cacheWritten;  // the mesh still lands in the cache as a file of its own
    const char* warning;
  };
  // The first row expects the mesh to be cached despite the planted link, because a temporary name
  // is free to differ. In the other two the final name itself is taken, so the cache is left
  // unwritten with a warning, yet the mesh is still built.
  const Row rows[] = {
      {"a link at the old fixed temporary name",
       [&](const fs::path& f, const fs::path& v) {
         fs::create_symlink(v, f / (cacheName + ".part"));
         return true;
       },
       true, nullptr},
      {"a link at the cache's own name",
       [&](const fs::path& f, const fs::path& v) {
         fs::create_symlink(v, f / cacheName);
         return true;
       },
       false, "is a link"},
      {"a device at the cache's own name",
       [&](const fs::path& f, const fs::path&) {
         return ::mknod((f / cacheName).c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
       },
       false, "is a device"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Scratch scratch;
    const fs::path victim = scratch.dir() / "victim";
    writeText(victim, "keep");
    nav_test::NavRig rig;
    const fs::path folder = rig.nav.cacheFolder();
    fs::create_directories(folder);
    // Planting comes before rig.go(), so the obstacle is already in place when the mesh is built
    // and stored.
    if (!r.plant(folder, victim)) continue;
    const auto planted = snapshot(folder);
    Log::setEcho(false);
    Log::clear();
    rig.draft = std::make_unique<Scene>("Yard");
    rig.yard(8);
    rig.go();
    EXPECT_EQ(rig.nav.meshSource(), NavigationSystem::MeshSource::Built);
    EXPECT_GT(rig.nav.polygonCount(), 0);
    EXPECT_EQ(readWholeFile(victim), "keep");
    auto after = snapshot(folder);
    if (r.cacheWritten) {
      ASSERT_EQ(after.count(cacheName), 1u);
      // The recorded kind must be that of a regular file. A link in its place would start with
      // another number, even if it led to a good mesh.
      EXPECT_EQ(after[cacheName].rfind(std::to_string(S_IFREG) + ":", 0), 0u);
      after.erase(cacheName);
    } else {
      EXPECT_TRUE(logged(r.warning)) << "no warning \"" << r.warning << "\"";
    }
    // With the mesh's own entry removed, the folder must equal the planted state: the link or
    // device is still there and no temporary file was left.
    EXPECT_EQ(after, planted);
  }
}

// Here a taken name is stepped over, not refused: with "shot.png" occupied by anything at all, the
// picture goes to "shot-1.png". The scripted captures in the next test keep their name instead and
// may replace an earlier picture.
TEST(HostileStore, CapturesSkipAnythingPlantedUnderTheirNameAndReplaceNothing) {
  struct Row {
    const char* what;
    std::function<void(const fs::path& folder, const fs::path& victim)> plant;
  };
  const Row rows[] = {
      {"a link to another file",
       [](const fs::path& f, const fs::path& v) { fs::create_symlink(v, f / "shot.png"); }},
      {"a link to nothing yet",
       [](const fs::path& f, const fs::path& v) {
         // A check that follows links reports this name as free, because its target does not
         // exist. The target's absence is asserted at the end of the row, since a write through
         // the link would have created it.
         fs::create_symlink(v.string() + "-absent", f / "shot.png");
       }},
      {"a FIFO", [](const fs::path& f, const fs::path&) { ::mkfifo((f / "shot.png").c_str(), 0644); }},
      {"an earlier capture",
       [](const fs::path& f, const fs::path&) { writeText(f / "shot.png", "earlier"); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Scratch scratch;
    const fs::path folder = scratch.dir() / "shots";
    fs::create_directories(folder);
    const fs::path victim = scratch.dir() / "victim";
    writeText(victim, "keep");
    r.plant(folder, victim);
    const auto planted = snapshot(folder);
    Engine engine;
    RenderWorld world(folder);
    engine.addSystem(world);
    world.attachWindow(true);
    world.setScreenSize(4, 2);
    ASSERT_TRUE(world.requestCapture("shot.png", 1));
    // The image matches the screen size set above: 4 by 2 pixels of 4 bytes each, 32 bytes in all.
    world.setFrame(FrameImage{4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 200)});
    engine.removeSystem(world);
    ASSERT_EQ(world.written().size(), 1u);
    EXPECT_EQ(world.written()[0].filename(), "shot-1.png");
    // A PNG file starts with the byte 0x89 followed by the letters "PNG", hence the three
    // characters from position 1.
    EXPECT_EQ(readWholeFile(world.written()[0]).substr(1, 3), "PNG");
    auto after = snapshot(folder);
    after.erase("shot-1.png");
    EXPECT_EQ(after, planted);
    EXPECT_EQ(readWholeFile(victim), "keep");
    EXPECT_FALSE(fs::exists(victim.string() + "-absent"));
  }
}

TEST(HostileStore, ScriptedCapturesReplaceOnlyAnEarlierPictureOfTheirOwn) {
  if (const std::string problem = GlWindow::displayProblem(); !problem.empty())
    GTEST_SKIP() << "nothing to draw on here: " << problem;
  Scratch scratch;
  const fs::path shots = scratch.dir() / "shots";
  fs::create_directories(shots);
  const fs::path victim = scratch.dir() / "victim";
  writeText(victim, "keep");
  fs::create_symlink(victim, shots / "linked.png");
  ::mkfifo((shots / "fifo.png").c_str(), 0644);
  writeText(shots / "earlier.png", "an earlier picture");
  const auto planted = snapshot(shots);
  const fs::path script = scratch.dir() / "shots.txt";
  // The run lasts 12 frames at 30 per second, 0.4 s, so the captures due at 0.2 s fall inside it.
  // The good target comes last, which shows that two refusals do not stop a later capture,
  // although the exit code is still 1.
  writeText(script, "0.2 capture linked\n0.2 capture fifo\n0.2 capture earlier\n");
  const test::BinaryResult r =
      test::runProwl({"play", "--hidden", "--width", "160", "--height", "90", "--fixed-fps", "30", "--frames",
                      "12", "--input", script.string(), "--screenshot-dir", shots.string(), "--prefs",
                      (scratch.dir() / "prefs.sqlite").string()},
                     scratch.dir());
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_NE(
      r.err.find("capture linked: will not write " + (shots / "linked.png").string() + ": it is a link"),
      std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("capture fifo: will not write " + (shots / "fifo.png").string() + ": it is a FIFO"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(readWholeFile(victim), "keep");
  auto after = snapshot(shots);
  // The earlier picture of its own is replaced by the new one; nothing else changed.
  EXPECT_EQ(after["earlier.png"].find("PNG"), std::to_string(S_IFREG).size() + 2)
      << after["earlier.png"].substr(0, 12);
  after.erase("earlier.png");
  auto expected = planted;
  expected.erase("earlier.png");
  EXPECT_EQ(after, expected);
}

// ---- Two games on one store

TEST(HostileStore, TwoStoresOnOneFileNeverLowerTheProgressOrLoseACommittedValue) {
  struct Step {
    char game;       // 'A' or 'B'; 'L' takes another program's lock, 'U' frees it
    const char* op;  // "raise", "set", or "" for the lock steps
    const char* key;
    int value;
    bool rose;  // what a raise answers
  };
  struct Row {
    const char* what;
    std::vector<Step> steps;
    std::map<std::string, int> file;  // the file at the end
    int aSees;                        // "levelscleared" in game A's memory at the end
  };
  // Both stores open while the file holds 1. In the first row B stores 6, so A's raise to 2
  // answers false and A takes over the 6. In the second A has stored 2 and does not hear of B's
  // later 6. In the last A cannot reach the locked file and accepts 3 against its own 1; the retry
  // after the commit then finds 8 and gives way to it.
  const Row rows[] = {
      {"the further game clears first, the other from its older copy",
       {{'B', "raise", "levelscleared", 6, true}, {'A', "raise", "levelscleared", 2, false}},
       {{"levelscleared", 6}},
       6},
      {"the games clear in order",
       {{'A', "raise", "levelscleared", 2, true}, {'B', "raise", "levelscleared", 6, true}},
       {{"levelscleared", 6}},
       2},
      {"each game's other keys are kept",
       {{'A', "set", "MissionSelected", 4, false},
        {'B', "raise", "levelscleared", 6, true},
        {'B', "set", "vol", 1, false},
        {'A', "raise", "levelscleared", 3, false}},
       {{"MissionSelected", 4}, {"levelscleared", 6}, {"vol", 1}},
       6},
      {"a raise that waited for a lock meets a higher value committed meanwhile",
       {{'L', "", "", 0, false},
        {'A', "raise", "levelscleared", 3, true},
        {'L', "set", "levelscleared", 8, false},
        {'U', "", "", 0, false}},
       {{"levelscleared", 8}},
       8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Scratch scratch;
    const fs::path file = scratch.dir() / "prefs.sqlite";
    {
      PreferenceStore seed(file);
      seed.set("levelscleared", 1);
    }
    Log::setEcho(false);
    // Both are opened before the first step, so each starts with its own copy of the value 1 and
    // can fall behind the other.
    PreferenceStore a(file);
    PreferenceStore b(file);
    std::unique_ptr<WriteLock> lock;
    int highest = 1;
    for (const Step& s : r.steps) {
      if (s.game == 'L') {
        // Later 'L' steps reuse the open transaction, so a value they set stays hidden from both
        // games until 'U'.
        if (!lock) lock = std::make_unique<WriteLock>(file);
        ASSERT_TRUE(lock->held());
        if (std::string(s.op) == "set") lock->set(s.key, s.value);
        continue;
      }
      if (s.game == 'U') {
        // The reset commits and frees the lock. It must come before the retries, or they would
        // meet the same lock again.
        lock.reset();
        a.retryPending();
        b.retryPending();
        continue;
      }
      PreferenceStore& store = s.game == 'A' ? a : b;
      if (std::string(s.op) == "raise")
        EXPECT_EQ(store.raise(s.key, s.value), s.rose) << s.game << " raise " << s.value;
      else
        store.set(s.key, s.value);
      // Read back through a fresh connection after each game step: the stored progress may stand
      // still, as it does while locked, but must not drop below the highest value seen so far.
      const int now = storedValues(file)["levelscleared"];
      EXPECT_GE(now, highest) << "after " << s.game << " " << s.op << " " << s.value;
      highest = std::max(highest, now);
    }
    EXPECT_FALSE(a.pending());
    EXPECT_FALSE(b.pending());
    std::map<std::string, int> file_ = storedValues(file);
    EXPECT_EQ(file_, r.file);
    // A game that met a higher stored value shows it from then on.
    EXPECT_EQ(a.get("levelscleared"), r.aSees);
  }
}

app::RuntimeOptions storeOn(const fs::path& file) {
  app::RuntimeOptions o;
  o.prefsFile = file;
  // Puts the mesh cache beside the store, so what a game builds stays in the test's own scratch
  // folder.
  o.navMeshCache = (file.parent_path() / "navmesh").string();
  return o;
}

ProjectSettings gameProject() {
  ProjectSettings p;
  std::vector<SceneError> errors;
  // ADD_FAILURE marks the test failed and carries on. A fatal assertion returns without a value,
  // so it cannot be used in a function that returns one, nor in the constructor below.
  if (!loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", p, errors))
    for (const SceneError& e : errors) ADD_FAILURE() << e.text();
  return p;
}

// Runs a real level of the game's project on the given store. The store is opened and one frame
// has run by the time the constructor returns, so two of these built in a row both hold the
// progress as it was before either cleared anything.
struct LevelGame {
  LevelGame(const fs::path& file, const char* level) : runtime(gameProject(), storeOn(file)) {
    std::vector<SceneError> errors;
    if (!runtime.start(level, errors))
      for (const SceneError& e : errors) ADD_FAILURE() << e.text();
    runtime.engine().frame(1.0 / 60);
  }
  bool clearedPanelOpen() {
    return test::componentAt<Menu>(runtime.engine(), "Canvas/LevelClearedPanel").isOpen();
  }
  app::GameRuntime runtime;
};

// Clearing Level01 stores 2 and clearing Level05 stores 6. Whichever comes first, the file must
// end at 6: a late 2 must not undo it, and the game that came late must still show its cleared
// panel.
TEST(HostileStore, TwoGamesClearingLevelsInEitherOrderKeepTheHighestProgress) {
  struct Row {
    const char* what;
    bool furtherFirst;
    int levelClearKey;  // "LevelClear" in the file at the end
  };
  const Row rows[] = {{"Level05 cleared first, then Level01 from its stale copy", true, 1},
                      {"Level01 cleared first, then Level05", false, 1}};
  Log::setEcho(false);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Scratch scratch;
    const fs::path file = scratch.dir() / "prefs.sqlite";
    {
      PreferenceStore seed(file);
      seed.set("levelscleared", 1);
    }
    LevelGame first(file, "Level01");
    LevelGame further(file, "Level05");
    // Each game clears its own level, in its own next frame.
    flowState(first.runtime.engine()).levelCleared = true;
    // Setting the flag stores nothing yet. Each game acts on it in its own frame(), so the order
    // of the two frame() calls below decides who clears first.
    flowState(further.runtime.engine()).levelCleared = true;
    LevelGame& one = r.furtherFirst ? further : first;
    LevelGame& two = r.furtherFirst ? first : further;
    one.runtime.engine().frame(1.0 / 60);
    const int afterOne = storedValues(file)["levelscleared"];
    two.runtime.engine().frame(1.0 / 60);
    EXPECT_EQ(afterOne, r.furtherFirst ? 6 : 2);
    EXPECT_EQ(storedValues(file)["levelscleared"], 6);
    EXPECT_EQ(storedValues(file)["LevelClear"], r.levelClearKey);
    EXPECT_TRUE(first.clearedPanelOpen());
    EXPECT_TRUE(further.clearedPanelOpen());
  }
}

TEST(HostileStore, AMenuStartedOnAnOlderCopyShowsAndKeepsTheOtherGamesProgress) {
  Scratch scratch;
  const fs::path file = scratch.dir() / "prefs.sqlite";
  {
    PreferenceStore seed(file);
    seed.set("levelscleared", 1);
  }
  Log::setEcho(false);
  // The game opens the store, then another copy clears up to mission 5
  // before this one's main menu starts.
  app::GameRuntime game(gameProject(), storeOn(file));
  {
    PreferenceStore other(file);
    ASSERT_TRUE(other.raise("levelscleared", 6));
  }
  // Confirms the premise: this game's copy is still 1 while the file already holds 6. Without that
  // the menu would have nothing to catch up with.
  ASSERT_EQ(game.engine().prefs().get("levelscleared"), 1);
  std::vector<SceneError> errors;
  ASSERT_TRUE(game.start("Menu", errors));
  auto run = [&](int frames) {
    for (int i = 0; i < frames; ++i) game.engine().frame(1.0 / 60);
  };
  run(30);
  EXPECT_EQ(storedValues(file)["levelscleared"], 6);
  EXPECT_EQ(game.engine().prefs().get("levelscleared"), 6);
  // What the player sees: mission 6 opens the accept panel, mission 7 the lock.
  ASSERT_TRUE(test::componentAt<Button>(game.engine(), "Canvas/MainPanel/Start").click());
  run(30);
  // The order matters. The accept panel opened for mission 6 must be closed again when mission 7
  // is tried, since both panels are checked in both passes.
  for (const auto& [mission, unlocked] : {std::pair{6, true}, std::pair{7, false}}) {
    SCOPED_TRACE("mission " + std::to_string(mission));
    ASSERT_TRUE(
        test::componentAt<Button>(game.engine(), "Canvas/LevelSelect/Mission" + std::to_string(mission))
            .click());
    run(2);
    EXPECT_EQ(test::componentAt<Menu>(game.engine(), "Canvas/AcceptPanel").isOpen(), unlocked);
    EXPECT_EQ(test::componentAt<Menu>(game.engine(), "Canvas/LockPanel").isOpen(), !unlocked);
  }
}

// ---- A campaign next to a game

TEST(HostileStore, ACampaignEmptiesTheStoreInPlaceAndRefusesOneLockedByAnotherProgram) {
  Scratch scratch;
  const fs::path file = scratch.dir() / "prefs.sqlite";
  Log::setEcho(false);
  // Stays open through both campaign runs. If a campaign replaced the file, this store would go on
  // writing to the old one and its progress would be lost.
  PreferenceStore running(file);
  running.set("levelscleared", 9);
  const ino_t inode = inodeOf(file);
  const std::vector<std::string> campaign = {"run", "--bot",   "--campaign", "--seconds",
                                             "0.1", "--quiet", "--prefs",    file.string()};
  {
    WriteLock other(file);
    ASSERT_TRUE(other.held());
    const test::BinaryResult refused = test::runProwl(campaign, scratch.dir());
    EXPECT_EQ(refused.exit, 2) << refused.err;
    EXPECT_NE(refused.err.find("locked by another program"), std::string::npos) << refused.err;
  }
  EXPECT_EQ(storedValues(file)["levelscleared"], 9);

  const test::BinaryResult emptied = test::runProwl(campaign, scratch.dir());
  EXPECT_EQ(emptied.exit, 0) << emptied.err;
  EXPECT_EQ(inodeOf(file), inode) << "the store was replaced, not emptied";
  // Uses count() because reading a missing key through the map would give 0, the same as a stored
  // zero.
  EXPECT_EQ(storedValues(file).count("levelscleared"), 0u);
  // The running game clears mission 3 after the campaign started: that
  // progress lands in the very file the campaign uses.
  EXPECT_TRUE(running.raise("levelscleared", 4));
  // 4 is lower than the 9 this store set earlier, so the raise can be accepted only by going by
  // the emptied file and not by the remembered value.
  EXPECT_EQ(storedValues(file)["levelscleared"], 4);
}

// ---- Another program holding the lock

TEST(HostileStore, FramesRunOnWhileAnotherProgramHoldsTheLockAndTheClearLandsAfter) {
  Scratch scratch;
  const fs::path file = scratch.dir() / "prefs.sqlite";
  {
    PreferenceStore seed(file);
    seed.set("levelscleared", 1);
  }
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  // Forked before the game opens its store, because an SQLite connection must not be carried
  // across a fork. The child leaves through _exit, so it does not run the parent's destructors or
  // the rest of the tests.
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // Holds the write lock for 2 s, then says what the file held just
    // before it let go.
    ::close(pipeFds[0]);
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The game may be opening its store this very moment, which takes the
    // lock for an instant: wait that out rather than fail the test.
    sqlite3_busy_timeout(db, 5000);
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) _exit(1);
    // Sent once the lock is held, so the parent knows that everything it does after reading this
    // byte meets a locked store. The exit codes 1 to 3 tell which step of the child failed.
    if (::write(pipeFds[1], "L", 1) != 1) _exit(2);
    ::sleep(2);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'levelscleared'", -1, &st, nullptr);
    // Packs the value into one byte: a stored 1 is sent as '1'. This works for 0 to 9, and a
    // missing row is sent as '?'.
    const char seen =
        sqlite3_step(st) == SQLITE_ROW ? static_cast<char>('0' + sqlite3_column_int(st, 0)) : '?';
    sqlite3_finalize(st);
    // Committed before the byte is written, so when the parent reads it the lock is already free
    // and the frames it counts from there are real chances to save.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (::write(pipeFds[1], &seen, 1) != 1) _exit(3);
    _exit(0);
  }
  ::close(pipeFds[1]);
  auto readEvent = [&](int timeoutMs) {
    pollfd p{pipeFds[0], POLLIN, 0};
    char c = 0;
    // Gives 0 when nothing arrived in time, and 'x' when the pipe was closed without a byte. The
    // second case is noticed because the parent has closed its own writing end.
    if (::poll(&p, 1, timeoutMs) == 1 && ::read(pipeFds[0], &c, 1) != 1) c = 'x';  // the holder is gone
    return c;
  };
  Log::setEcho(false);
  Log::clear();
  LevelGame game(file, "Level01");
  ASSERT_EQ(readEvent(10000), 'L');

  // Events in the order they happen; no clock is read.
  std::vector<std::string> events{"locked"};
  flowState(game.runtime.engine()).levelCleared = true;
  game.runtime.engine().frame(1.0 / 60);
  events.push_back(game.clearedPanelOpen() ? "cleared" : "not cleared");
  int framesBeforeLanding = 0;
  char seenWhileLocked = 0;
  // Ends when the clear is in the file, or after five frames from the holder's report without it.
  // An 'x' starts that count as well, so a holder that died cannot keep the loop running.
  for (int afterRelease = 0; afterRelease < 5;) {
    if (storedValues(file)["levelscleared"] == 2) {
      events.push_back("landed");
      break;
    }
    game.runtime.engine().frame(1.0 / 60);
    ++framesBeforeLanding;
    // A timeout of 0 looks without waiting. Waiting here would hold up the very frames the test
    // wants to see running.
    if (!seenWhileLocked) seenWhileLocked = readEvent(0);
    if (seenWhileLocked) ++afterRelease;
  }
  // The clear can land between the holder's commit and its report, in which case the loop ended
  // before the byte was read.
  if (!seenWhileLocked) seenWhileLocked = readEvent(10000);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(pipeFds[0]);

  const std::vector<std::string> expected{"locked", "cleared", "landed"};
  EXPECT_EQ(events, expected);
  // A frame that waited out the lock would have stored the clear within the
  // clearing frame; these frames ran while the other program held on.
  EXPECT_GT(framesBeforeLanding, 10);
  // The holder looked just before letting go and must have seen the seeded 1, although the game
  // had shown its cleared panel long before.
  EXPECT_EQ(seenWhileLocked, '1') << "the file changed under the other program's lock";
  EXPECT_EQ(game.runtime.engine().prefs().get("levelscleared"), 2);
  EXPECT_FALSE(game.runtime.engine().prefs().pending());
  EXPECT_TRUE(logged("locked by another program"));
}

// Unlike the test above, no further frame comes to retry the save. The store is destroyed with
// both values pending while the lock is held for about 300 ms, so its closing has to wait and
// write them.
TEST(HostileStore, AStoreClosedWhileLockedSavesOnceTheLockIsFreedWithinItsWait) {
  Scratch scratch;
  const fs::path file = scratch.dir() / "prefs.sqlite";
  {
    PreferenceStore seed(file);
    seed.set("levelscleared", 1);
  }
  Log::setEcho(false);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(pipeFds[0]);
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The game may be opening its store this very moment, which takes the
    // lock for an instant: wait that out rather than fail the test.
    sqlite3_busy_timeout(db, 5000);
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) _exit(1);
    if (::write(pipeFds[1], "L", 1) != 1) _exit(2);
    ::usleep(300 * 1000);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    _exit(0);
  }
  ::close(pipeFds[1]);
  {
    PreferenceStore store(file);
    char c = 0;
    // Blocks until the holder has the lock, so both writes below are sure to meet it. If the
    // holder failed, the pipe closes and the read gives 0, which fails the test.
    ASSERT_EQ(::read(pipeFds[0], &c, 1), 1);
    store.raise("levelscleared", 5);
    store.set("MissionSelected", 5);
    EXPECT_TRUE(store.pending());
  }
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  ::close(pipeFds[0]);
  const std::map<std::string, int> saved{{"MissionSelected", 5}, {"levelscleared", 5}};
  EXPECT_EQ(storedValues(file), saved);
}

// ---- Content paths

TEST(HostileStore, PrefabPathsStayInsideTheContentFolder) {
  Scratch scratch;
  const fs::path content = scratch.dir() / "content";
  fs::create_directories(content / "prefabs");
  writeText(content / "prefabs" / "Rock.yaml", "prefab:\n  name: Rock\n");
  writeText(scratch.dir() / "outside.yaml", "prefab:\n  name: Outside\n");
  fs::create_symlink(scratch.dir() / "outside.yaml", content / "prefabs" / "Sneaky.yaml");
  fs::create_symlink("/etc", content / "system");
  std::string climb;
  // Adds one step up for each part of the path, the root included. Steps beyond the root stay at
  // the root, so the surplus does no harm and the climb reaches the top however deep the scratch
  // folder lies.
  for (auto it = content.begin(); it != content.end(); ++it) climb += "../";
  struct Row {
    const char* what;
    std::string path;
    const char* refusal;  // null: loads
  };
  // What counts is where a path ends up, not whether it contains "..": leaving a subfolder and
  // coming back loads. The two link rows look harmless as text and show their target only once the
  // links are resolved.
  const Row rows[] = {
      {"a prefab of its own", "prefabs/Rock.yaml", nullptr},
      {"a climb to the password file", climb + "etc/passwd", "leads out of the content folder"},
      {"a climb that comes back in", "prefabs/../prefabs/Rock.yaml", nullptr},
      {"an absolute path", "/etc/passwd", "is an absolute path"},
      {"a link that leads out", "prefabs/Sneaky.yaml", "leads out of the content folder through a link"},
      {"a folder link that leads out", "system/passwd", "leads out of the content folder through a link"},
  };
  ProjectSettings project;
  project.contentRoot = content.string();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const fs::path scene = content / "Scene.yaml";
    writeText(scene, "objects:\n  - prefab: " + r.path + "\n");
    std::vector<SceneError> errors;
    std::unique_ptr<Scene> loaded = loadSceneFile(scene.string(), "Scene", -1, project, errors);
    std::string all;
    for (const SceneError& e : errors) all += e.text() + "\n";
    if (!r.refusal) {
      EXPECT_TRUE(loaded) << all;
      continue;
    }
    EXPECT_FALSE(loaded);
    // Exactly one error: the path is refused before the file is parsed, so no complaints about the
    // foreign file's contents follow.
    ASSERT_EQ(errors.size(), 1u) << all;
    EXPECT_NE(all.find(scene.string() + ":2:13:"), std::string::npos) << all;
    EXPECT_NE(all.find(r.refusal), std::string::npos) << all;
    // "root:" is how a password file usually begins, and "Outside" is the name inside the linked
    // prefab. Either one in the message would mean the file had been read and quoted.
    EXPECT_EQ(all.find("root:"), std::string::npos) << "a foreign file's text was echoed: " << all;
    EXPECT_EQ(all.find("Outside"), std::string::npos) << all;
  }

  // What a player running validate on such a scene sees.
  writeText(content / "project.yaml", "buildOrder:\n  - {name: Scene, file: Scene.yaml}\n");
  // Written anew because the loop above left its last row's path in this scene.
  writeText(content / "Scene.yaml", "objects:\n  - prefab: " + climb + "etc/passwd\n");
  const test::BinaryResult v = test::runProwl(
      {"validate", "--project", (content / "project.yaml").string(), (content / "Scene.yaml").string()},
      scratch.dir());
  EXPECT_EQ(v.exit, 1) << v.out << v.err;
  // Both streams are joined, so the checks hold whichever one carries the message.
  const std::string said = v.out + v.err;
  EXPECT_NE(said.find("leads out of the content folder"), std::string::npos) << said;
  EXPECT_EQ(said.find("root:"), std::string::npos) << said;
}

}  // namespace
}  // namespace prowl::hostile_test
