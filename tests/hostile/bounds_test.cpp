// Hostile rows for work that content or a planted file can make unbounded,
// and for output that must not be lost: a crawling frame rate, a state
// machine whose clip is shorter than a frame can hold, FIFOs and links beside
// the store, a store whose name leaves no room for the aside suffix, a log
// that another store left beside this one (and this store's own, after a
// kill), names of megabytes, thousands of faults on one stream, and script
// lines timed after the run's end. Each row runs where a hang ends it (a
// child with a deadline) and asserts what a player or a designer is shown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "anim/anim_rig.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "support/run_binary.h"
#include "support/scratch_dir.h"

namespace prowl::hostile_test {
namespace {

namespace fs = std::filesystem;
using test::readWholeFile;

// runRows makes one for each row, so files planted by one row are not seen by the next.
class Scratch : public test::ScratchDir {
 public:
  Scratch() : ScratchDir("prowl-bounds") {}
};

// Runs `body` in a child process that must end within `seconds`; its
// verdict ("" when all is well) comes back through a pipe. A child still
// running at the deadline is killed and the row fails as a hang.
std::string within(double seconds, const std::function<std::string()>& body) {
  // The verdict travels as text because the child has its own memory: an expectation that failed
  // there would not be counted in the parent. Row bodies therefore return a message and do not use
  // EXPECT.
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(fds[0]);
    // The log copied by the fork is emptied, so loggedError() and firstError() see only what this
    // row's body logs.
    Log::setEcho(false);
    Log::clear();
    const std::string verdict = body();
    // A good result is sent as "ok" and not as nothing, because the parent takes an empty pipe to
    // mean that the child died before giving a verdict. The _exit after the write skips the
    // destructors of the parent's copied objects, such as the row's scratch folder, which the
    // parent still owns.
    const std::string line = verdict.empty() ? "ok" : verdict;
    (void)!::write(fds[1], line.data(), line.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  // The parent has closed its own write end by now. While that stayed open, read would not report
  // the end of the pipe and a finished child would look like a hang.
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    // The time left is worked out again on each pass, so a child that sends its verdict in pieces
    // does not gain more time with each piece.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      ::close(fds[0]);
      return "still running after " + std::to_string(seconds) + " s: it hangs";
    }
    char buffer[4096];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    // The end of the pipe is the normal way out: the child has exited and its write end is closed.
    // The parent can then wait for it and collect its status.
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Nothing received means the body did not return, for example because it crashed. The raw wait
  // status is shown to help tell a signal from an exit.
  if (got.empty()) return "the child died (status " + std::to_string(status) + ")";
  return got == "ok" ? "" : got;
}

// Returns the whole line, or an empty string when no error holds the fragment. Callers use empty()
// as "was not said". Lines of other levels are passed over even if they hold the text.
std::string loggedError(std::string_view fragment) {
  for (const LogLine& l : Log::lines())
    if (l.level == LogLevel::Error && l.text.find(fragment) != std::string::npos) return l.text;
  return {};
}

std::string firstError() {
  for (const LogLine& l : Log::lines())
    if (l.level == LogLevel::Error) return l.text;
  return "(none)";
}

// A store holding one value, closed cleanly (no log left beside it).
void seedStore(const fs::path& file, int levels) {
  PreferenceStore store(file);
  store.set("levelscleared", levels);
}

// Every entry of the folder whose name holds `part`.
std::vector<fs::path> named(const fs::path& folder, std::string_view part) {
  std::vector<fs::path> out;
  // Looks at the folder's own entries and not below them, in whatever order the system gives.
  // Callers that care about the order sort what they get.
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(part) != std::string::npos) out.push_back(e.path());
  return out;
}

test::BinaryEnv deadline(double seconds) {
  test::BinaryEnv env;
  env.timeoutSeconds = seconds;
  return env;
}

// The check runs in the child made by within(), so it reports through its return value.
struct Row {
  const char* item;  // the fault it guards against
  const char* name;
  std::function<std::string(const Scratch&)> check;  // "" when the behaviour is sound
};

void runRows(const std::vector<Row>& rows, double seconds) {
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.item) + ": " + row.name);
    // The folder is made before the fork and belongs to the parent, so it outlives a child that is
    // killed at the deadline.
    Scratch scratch;
    EXPECT_EQ(within(seconds, [&] { return row.check(scratch); }), "");
  }
}

// ---- the store's companions, its aside name and its log

TEST(HostileBounds, TheStoreChecksItsCompanionsItsAsideNameAndWhoseLogItIs) {
  // Builds the check for one kind of stray companion: save 5, plant the companion, open the store
  // again, then save 6. The store must fall back to not saving, name the companion, and still show
  // the 5.
  auto strangeCompanion = [](const char* suffix, const char* kind,
                             const std::function<void(const fs::path&)>& plant) {
    // The captures are copies because the check runs long after this call has returned, when
    // references to the parameters would be dead.
    return [=](const Scratch& s) -> std::string {
      const fs::path file = s.dir() / "prefs.sqlite";
      seedStore(file, 5);
      fs::path companion = file;
      companion += suffix;
      plant(companion);
      // Read before the store opens, to be compared after the write below. It matters for the link
      // rows, where writing through the companion would change this file. The FIFO rows plant no
      // such file.
      const std::string target = readWholeFile(s.dir() / "elsewhere");
      PreferenceStore store(file);
      if (store.persistent()) return "the store saves through " + companion.string();
      if (loggedError(companion.string() + " is " + kind).empty())
        return "no error names " + companion.string() + " as " + kind + "; logged: " + firstError();
      if (store.get("levelscleared") != 5) return "the saved progress does not show";
      // This write must not fail loudly although the store no longer saves. It is the moment at
      // which a store that followed the link would change the file behind it.
      store.set("levelscleared", 6);
      if (readWholeFile(s.dir() / "elsewhere") != target) return "a file outside the store was written";
      return {};
    };
  };
  auto fifo = [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); };
  // The link leads to an ordinary file in the same folder, so opening it would succeed and only a
  // look at the link itself can tell it from a real log.
  auto link = [](const fs::path& p) {
    std::ofstream(p.parent_path() / "elsewhere") << "not the store's";
    fs::create_symlink(p.parent_path() / "elsewhere", p);
  };

  const std::vector<Row> rows = {
      {"6", "a FIFO at the journal", strangeCompanion("-journal", "a FIFO", fifo)},
      {"6", "a FIFO at the log", strangeCompanion("-wal", "a FIFO", fifo)},
      {"6", "a FIFO at the shared index", strangeCompanion("-shm", "a FIFO", fifo)},
      {"6", "a link at the log", strangeCompanion("-wal", "a link", link)},
      {"6", "a link at the journal", strangeCompanion("-journal", "a link", link)},
      {"7", "a store whose name leaves its companions no room runs from memory, untouched",
       [](const Scratch& s) -> std::string {
         // The name is 253 characters long, which fits the usual limit of 255, but with "-wal"
         // added it is 257. The store file itself can be opened and its companion cannot.
         const fs::path file = s.dir() / (std::string(250, 'p') + ".db");
         s.write(file.filename().string(), std::string(3000, 'x'));
         PreferenceStore store(file);
         if (store.persistent()) return "the store claims to save";
         if (loggedError("-wal: File name too long").empty()) return "no word of it: " + firstError();
         return readWholeFile(file) == std::string(3000, 'x') ? "" : "the file was changed";
       }},
      {"7", "a damaged store whose name leaves no room for the aside suffix",
       [](const Scratch& s) -> std::string {
         // The name is 243 characters long, so the companions fit, but ".corrupt-" brings it to
         // 252 and leaves 3 for anything after it. The store has to shorten the name to keep the
         // damaged file.
         const fs::path file = s.dir() / (std::string(240, 'p') + ".db");
         s.write(file.filename().string(), std::string(3000, 'x'));
         PreferenceStore store(file);
         if (!store.persistent()) return "no fresh store: " + firstError();
         const std::vector<fs::path> kept = named(s.dir(), ".corrupt-");
         for (const fs::path& k : kept) {
           if (k.filename().string().size() > NAME_MAX) return "a name past NAME_MAX: " + k.string();
           if (readWholeFile(k) == std::string(3000, 'x')) return {};
         }
         return "the damaged bytes were not kept aside; logged: " + firstError();
       }},
      {"7", "every aside name of a long store's damaged copies is taken in turn",
       [](const Scratch& s) -> std::string {
         const fs::path file = s.dir() / (std::string(240, 'q') + ".db");
         // Each round puts a new damaged file at the same path, and the store closes at the end of
         // the round. Three copies must then exist under different names; a reused name would lose
         // one of the letters.
         for (char c : {'x', 'y', 'z'}) {
           s.write(file.filename().string(), std::string(2000, c));
           PreferenceStore store(file);
           if (!store.persistent()) return "no fresh store: " + firstError();
         }
         // The first byte tells which copy a file is. Files ending in "-wal-id" also match the
         // search but are not copies, so they are left out, and the letters are sorted because the
         // folder's order is not fixed.
         std::string kept;
         for (const fs::path& k : named(s.dir(), ".corrupt-"))
           if (!k.string().ends_with("-wal-id")) kept += readWholeFile(k).substr(0, 1);
         std::sort(kept.begin(), kept.end());
         return kept == "xyz" ? "" : "kept copies of " + kept + "; logged: " + firstError();
       }},
      {"8", "another store's log beside the store is set aside, not folded in",
       [](const Scratch& s) -> std::string {
         const fs::path file = s.dir() / "prefs.sqlite";
         seedStore(file, 5);
         const fs::path other = s.dir() / "other" / "prefs.sqlite";
         fs::create_directories(other.parent_path());
         std::string foreignLog;
         {
           // The log is read and copied while the other store is still open, because a clean close
           // leaves none behind.
           PreferenceStore theirs(other);
           theirs.set("levelscleared", 2);
           foreignLog = readWholeFile(fs::path(other.string() + "-wal"));
           fs::copy_file(other.string() + "-wal", file.string() + "-wal");
         }
         // A SQLite log starts with a 32-byte header, so a longer file is needed for it to hold
         // any change. Without this check the row could pass with nothing to fold in.
         if (foreignLog.size() <= 32) return "the other store left no log to plant";
         {
           // The inner block closes this store before the folder is searched and the store is
           // opened again, so the last check sees what was really saved. Folding in the other log
           // would show 2 in place of 5.
           PreferenceStore store(file);
           if (store.get("levelscleared") != 5)
             return "the progress became " + std::to_string(store.get("levelscleared"));
           if (loggedError("was not written by this store").empty()) return "no word of it: " + firstError();
           if (!store.persistent()) return "the store does not save after setting it aside";
         }
         const std::vector<fs::path> aside = named(s.dir(), "-wal.foreign-");
         if (aside.size() != 1 || readWholeFile(aside[0]) != foreignLog) return "the other log was not kept";
         PreferenceStore again(file);
         return again.get("levelscleared") == 5 ? "" : "the progress is lost on the next start";
       }},
      {"8", "the store's own log after a kill is replayed, with or without its shared index",
       [](const Scratch& s) -> std::string {
         for (const bool dropIndex : {false, true}) {
           const fs::path file = s.dir() / (dropIndex ? "b" : "a") / "prefs.sqlite";
           fs::create_directories(file.parent_path());
           seedStore(file, 1);
           // The kill has to be real: SIGKILL runs no destructors, so the store cannot close and
           // its log stays behind with the 7 in it. This fork is made inside the child that
           // within() started.
           const pid_t game = ::fork();
           if (game == 0) {
             PreferenceStore store(file);
             store.set("levelscleared", 7);
             ::raise(SIGKILL);
           }
           int status = 0;
           ::waitpid(game, &status, 0);
           if (!WIFSIGNALED(status)) return "the game was not killed";
           if (fs::file_size(file.string() + "-wal") <= 32) return "the kill left no log";
           // A copy of the store taken without its index (a backup) keeps the log.
           if (dropIndex) fs::remove(file.string() + "-shm");
           // Messages from the seeding are dropped, so an error quoted below comes from opening
           // the store after the kill.
           Log::clear();
           PreferenceStore store(file);
           // The file was closed with 1 in it before the kill, so reading 7 shows that the log was
           // replayed. Reading 1 would mean it was ignored or set aside.
           if (store.get("levelscleared") != 7)
             return std::string(dropIndex ? "without" : "with") + " the index, the killed game's 7 became " +
                    std::to_string(store.get("levelscleared")) + "; logged: " + firstError();
           if (!named(file.parent_path(), ".foreign-").empty()) return "its own log was set aside";
         }
         return {};
       }},
  };
  runRows(rows, 60);
}

// ---- bounded work per frame

// The child's verdict on a run: "" when it ended well within its deadline
// with exit status 0 and none of the words of an abort.
std::string ranCleanly(const test::BinaryResult& r) {
  if (r.exit != 0) return "exit " + std::to_string(r.exit) + ": " + r.err.substr(0, 400);
  // Running out of memory is looked for even when the exit status is 0, since such a failure can
  // be caught and printed without ending the program.
  if (r.err.find("bad_alloc") != std::string::npos) return "it ran out of memory: " + r.err.substr(0, 400);
  return {};
}

TEST(HostileBounds, WorkPerFrameStaysBoundedWhateverTheRateOrClip) {
  // One pass of this state lasts 0.001 s at normal speed. At 1e12 times that, a frame of 1/30 s
  // covers about 3.3e13 passes, so firing the events of each pass one by one would never end.
  const std::string kFastLoop = R"(
parameters: {}
layers:
  - states:
      - name: Spin
        length: 0.001
        loop: true
        speed: 1e12
        events:
          - {time: 0, call: zero}
          - {time: end, call: end}
)";
  // At 0.00001 frames a second one frame lasts 100,000 s, and at 2e-9 it lasts 500 million. Sound
  // rendered for the whole of such a frame would exhaust time or memory, so a run that ends in
  // time shows that the work is capped.
  const std::vector<Row> rows = {
      {"3", "a crawling frame rate renders at most a second of sound a frame",
       [](const Scratch& s) {
         return ranCleanly(test::runProwl({"run", "--frames", "30", "--fps", "0.00001", "--quiet"}, s.dir(),
                                          deadline(120)));
       }},
      {"3", "a frame rate of 2e-9",
       [](const Scratch& s) {
         return ranCleanly(
             test::runProwl({"run", "--frames", "4", "--fps", "2e-9", "--quiet"}, s.dir(), deadline(120)));
       }},
      {"4", "a state shorter than a millisecond is refused by validate, as by the run",
       [](const Scratch& s) -> std::string {
         const fs::path file =
             s.write("anim/Tiny.yaml",
                     "layers:\n  - states:\n      - {name: A, length: 1e-9, loop: true, events: "
                     "[{time: 0, call: zero}]}\n");
         const test::BinaryResult r = test::runProwl({"validate", file.string()}, s.dir(), deadline(60));
         if (r.exit != 1) return "validate exits " + std::to_string(r.exit) + ": " + r.out + r.err;
         // The position is that of the value: 26 characters stand before "1e-9" on the third line,
         // hence 3:27.
         const std::string want = file.string() + ":3:27: \"length\": expected a length of at least 0.001 s";
         return r.err.find(want) != std::string::npos ? "" : "validate says: " + r.err;
       }},
      {"4", "a looping state at a speed of 1e12 plays its frames, firing a bounded number of events",
       [kFastLoop](const Scratch&) -> std::string {
         anim_test::AnimRig rig;
         AnimationStateMachine& m = rig.machine(kFastLoop);
         m.playbackSpeed = 1e6f;  // the machine's speed may rise without limit too
         rig.rig.go();
         rig.frames(30, 1.0 / 30);
         const std::size_t zeros = anim_test::count("zero"), ends = anim_test::count("end");
         if (zeros == 0 || ends == 0) return "the clip's events stopped firing";
         // 64 passes' events a frame at most, with the entry's time-0 event.
         if (zeros > 30 * 65 + 1 || ends > 30 * 65) return "events fired " + std::to_string(zeros) + " times";
         return m.currentStateName() == "Spin" ? "" : "the machine left its state";
       }},
  };
  // The limit is longer than the 120 seconds given to the program, so a program that hangs meets
  // its own deadline first and the row can still report its output.
  runRows(rows, 150);
}

// ---- names of megabytes, faults by the thousand, late script lines

// Runs `prowl validate FILE` with its stderr on a socket that keeps each
// write apart, and says how many writes it took and what they held.
struct Writes {
  std::size_t count = 0;
  std::size_t unfinished = 0;  // writes that end inside a line
  std::string text;
  // Stays -1 when the socket pair cannot be made or the program is ended by a signal, so neither
  // passes for an exit status of its own.
  int exit = -1;
};

Writes validateCountingWrites(const fs::path& file) {
  Writes w;
  int pair[2];
  // SOCK_SEQPACKET keeps the boundaries between writes, which a pipe would run together. With
  // SOCK_CLOEXEC the child's two original ends close at the exec, while the copy that dup2 puts on
  // stderr stays open.
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return w;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pair[1], STDERR_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDOUT_FILENO);
    ::execl(PROWL_BINARY, PROWL_BINARY, "validate", file.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pair[1]);
  // A record longer than the buffer would be cut short by recv, so there is room for 1 MiB. The
  // write end was closed just above, so recv returns 0 once the program has ended.
  std::vector<char> packet(1 << 20);
  for (;;) {
    const ssize_t n = ::recv(pair[0], packet.data(), packet.size(), 0);
    if (n <= 0) break;
    ++w.count;
    // A record that does not end in a newline means a line was split over two writes, where the
    // output of another process could slip in between.
    if (packet[static_cast<std::size_t>(n) - 1] != '\n') ++w.unfinished;
    w.text.append(packet.data(), static_cast<std::size_t>(n));
  }
  ::close(pair[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  w.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return w;
}

TEST(HostileBounds, MessagesGoOutALineAWriteAndNoLineIsDroppedInSilence) {
  const std::vector<Row> rows = {
      {"11", "three references of 200,000 characters get their suggestions at once",
       [](const Scratch& s) -> std::string {
         // Each reference differs from the object's name in one letter, at 1000, 2000 or 3000, so
         // the name is an obvious suggestion. A full letter-by-letter comparison table for two
         // such names would have 40 billion cells, which would not finish before the deadline.
         const std::string name(200000, 'n');
         std::string scene = "scene: Huge\nobjects:\n  - name: " + name + "\n";
         for (int i = 0; i < 3; ++i) {
           std::string misspelt = name;
           misspelt[static_cast<std::size_t>(1000 * (i + 1))] = 'm';
           scene += "  - name: R" + std::to_string(i) + "\n    components:\n      - type: CameraScript\n" +
                    "        target: " + misspelt + "\n";
         }
         const fs::path file = s.write("Huge.yaml", scene);
         const test::BinaryResult r = test::runProwl({"validate", file.string()}, s.dir(), deadline(60));
         if (r.exit != 1) return "validate exits " + std::to_string(r.exit) + ": " + r.err.substr(0, 300);
         return r.err.find("3 faults") != std::string::npos ? "" : "validate says: " + r.err.substr(0, 300);
       }},
      {"12", "a look with 5,000 unknown keys is listed a line a write",
       [](const Scratch& s) -> std::string {
         std::string look = "bodyLength: 1\n";
         for (int i = 0; i < 5000; ++i) look += "unknownKey" + std::to_string(i) + ": 1\n";
         const fs::path file = s.write("looks/Odd.yaml", look);
         const Writes w = validateCountingWrites(file);
         if (w.exit != 1) return "validate exits " + std::to_string(w.exit);
         // Adding the comparison counts the newlines, which is the number of complete lines.
         std::size_t lines = 0;
         for (const char c : w.text) lines += c == '\n';
         if (lines < 5000 || w.text.find("\"unknownKey4999\": not a key of a look") == std::string::npos)
           return "the faults were not all listed: " + std::to_string(lines) + " lines";
         // Several lines may share a write, so fewer writes than lines is fine. More writes than
         // lines would mean that some line was split.
         if (w.unfinished > 0 || w.count > lines)
           return std::to_string(lines) + " lines took " + std::to_string(w.count) + " writes, " +
                  std::to_string(w.unfinished) + " of them ending mid-line";
         return {};
       }},
      {"13", "a script line timed after the run's end is named, not dropped",
       [](const Scratch& s) -> std::string {
         const fs::path script = s.write("late.txt", "0.0 key tap escape\n1.0 capture late\n");
         const test::BinaryResult r = test::runProwl(
             {"run", "--frames", "5", "--quiet", "--input", script.string()}, s.dir(), deadline(60));
         const std::string want = "prowl run: warning: script " + script.string() +
                                  ":2: not run: it is timed at 1 s, and the run ended at 0.0833333 s";
         if (r.err.find(want) == std::string::npos) return "stderr: " + r.err;
         return r.err.find(script.string() + ":1:") == std::string::npos ? ""
                                                                         : "the line that ran is named too";
       }},
  };
  runRows(rows, 90);
}

}  // namespace
}  // namespace prowl::hostile_test
