// The one writer of the program's own files: what it leaves behind when a
// write completes, fails part-way or is given up, and the reason it gives.
#include "platform/core/file_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace prowl {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> out;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class FileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, which is why it gets a writable string; afterwards
    // pattern holds the folder's real path.
    std::string pattern = (fs::temp_directory_path() / "prowl-writer-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    target = dir / "out.txt";
    std::ofstream(target) << "earlier";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir, target;
};

TEST_F(FileWriterTest, AnUnfinishedWriteLeavesTheEarlierFileAndNoTemporary) {
  struct Row {
    const char* what;
    FileWriteRules rules;
    // Drives the writer; returns whether the whole write went through.
    std::function<bool(FileWriter&, const fs::path& target)> drive;
    const char* expected;  // the target's contents afterwards
    const char* error;     // a part of error(), or null for none
  };
  FileWriteRules keep;
  keep.replace = false;
  const Row rows[] = {
      {"committed",
       {},
       [](FileWriter& w, const fs::path& t) { return w.open(t) && w.write("new", 3) && w.commit(); },
       "new",
       nullptr},
      {"given up",
       {},
       [](FileWriter& w, const fs::path& t) {
         // The result is turned round because this row expects false: a failed open or write
         // returns true and is caught, where a plain false would look like the wanted outcome.
         const bool opened = w.open(t) && w.write("new", 3);
         w.abandon();
         return !opened;
       },
       "earlier",
       nullptr},
      {"dropped without a commit",
       {},
       [](FileWriter& w, const fs::path& t) {
         // A writer of its own, so that leaving the lambda runs its destructor with neither commit
         // nor abandon called. The loop's writer stays unused in this row, so no error is expected
         // from it.
         FileWriter inner;
         const bool opened = inner.open(t) && inner.write("new", 3);
         (void)w;
         return !opened;
       },
       "earlier",
       nullptr},
      {"an existing file when replacing is not allowed", keep,
       [&](FileWriter& w, const fs::path& t) { return w.open(t, keep) && w.write("new", 3) && w.commit(); },
       "earlier", "exists"},
      {"swapped for a link while being written",
       {},
       [](FileWriter& w, const fs::path& t) {
         if (!w.open(t) || !w.write("new", 3)) return false;
         // The victim file exists, so a commit that followed the link would overwrite its "keep",
         // which the loop checks after each row.
         fs::remove(t);
         fs::create_symlink(t.parent_path() / "victim", t);
         return w.commit();
       },
       nullptr,
       "is a link"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    fs::remove(target);
    std::ofstream(target) << "earlier";
    std::ofstream(dir / "victim") << "keep";
    FileWriter writer;
    const bool done = r.drive(writer, target);
    // Only the row expecting "new" may succeed. The null test on expected comes first because a
    // std::string must not be built from null.
    EXPECT_EQ(done, r.error == nullptr && r.expected && std::string(r.expected) == "new");
    if (r.expected) {
      EXPECT_EQ(contents(target), r.expected);
    }
    if (r.error) {
      EXPECT_NE(writer.error().find(r.error), std::string::npos) << writer.error();
    }
    EXPECT_EQ(contents(dir / "victim"), "keep");
    // The writer is still alive here, so its temporary has to be gone by the end of the drive, not
    // merely after the destructor; a leftover would be a third name.
    const std::vector<std::string> left{"out.txt", "victim"};
    EXPECT_EQ(names(dir), left);
  }
}

TEST_F(FileWriterTest, AFullDiskIsReportedInTheSystemsWordsAndLosesNothing) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A file size limit fails the write the way a full disk does; it is
    // process-wide, hence the child.
    ::close(fds[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit drops, to 1024 bytes, against the 65536 to be written below. With
    // SIGXFSZ ignored, the write that passes the limit fails with an error and does not kill the
    // child.
    limit.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool ok = writeWholeFile(target, std::string(64 * 1024, 'x'), error);
    const std::string report = (ok ? "written" : error) + "\n";
    // _exit skips destructors and the fixture's TearDown, which would otherwise delete the folder
    // the parent has yet to inspect.
    if (::write(fds[1], report.data(), report.size()) < 0) _exit(2);
    _exit(0);
  }
  ::close(fds[1]);
  // The parent has closed its own write end, so read returns 0 once the child exits; with that end
  // open the loop would never finish.
  std::string report;
  char buffer[512];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_NE(report.find("cannot write " + target.string() + ": File too large"), std::string::npos) << report;
  EXPECT_EQ(contents(target), "earlier");
  const std::vector<std::string> left{"out.txt"};
  EXPECT_EQ(names(dir), left);
}

}  // namespace
}  // namespace prowl
