// Opening web addresses: what is refused, and that an accepted address
// reaches the opener as exactly one argument, shell characters and all.
#include "platform/system/url_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/log.h"

namespace prowl {
namespace {

namespace fs = std::filesystem;

// A temporary folder holding an opener script that writes its argument count
// and arguments into a named pipe, so reading the pipe waits for the opener.
struct RecordingOpener {
  RecordingOpener() {
    std::string pattern = (fs::temp_directory_path() / "prowl-url-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    pipe = dir / "argv";
    program = dir / "opener";
    EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << pipe.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    Log::setEcho(false);
    Log::clear();
  }
  ~RecordingOpener() { fs::remove_all(dir); }
  // Blocks until the opener has written and closed the pipe.
  std::string received() const {
    std::ifstream in(pipe);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path dir, pipe, program;
};

TEST(OpenUrl, RefusesAnythingButAnHttpOrHttpsAddressAndSaysWhy) {
  RecordingOpener opener;
  const struct {
    const char* url;
    const char* why;
  } cases[] = {
      {"", "the address is empty"},
      {"file:///etc/passwd", "only http and https"},
      {"javascript:alert(document.cookie)", "only http and https"},
      {"ftp://example.test/file", "only http and https"},
      {"httpx://example.test", "only http and https"},
      {"https://", "no host"},
      {"http:///etc/passwd", "no host"},
      {"https://example.test/\n--new-window", "control character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Log::clear();
    EXPECT_FALSE(openUrl(c.url, opener.program.string()));
    ASSERT_EQ(Log::lines().size(), 1u);
    EXPECT_EQ(Log::lines()[0].level, LogLevel::Warning);
    EXPECT_NE(Log::lines()[0].text.find(c.why), std::string::npos) << Log::lines()[0].text;
  }
}

TEST(OpenUrl, PassesTheAddressAsOneArgumentWithoutAShell) {
  RecordingOpener opener;
  const char* cases[] = {
      "https://example.test/prowl",
      "HTTP://Example.test/a b?q=$(touch pwned)&x=`id`;rm -rf ~ | cat \"q\" 'r' > out",
  };
  for (const char* url : cases) {
    SCOPED_TRACE(url);
    ASSERT_TRUE(openUrl(url, opener.program.string()));
    EXPECT_EQ(opener.received(), std::string("1\n") + url + "\n");
  }
  EXPECT_FALSE(fs::exists(opener.dir / "pwned"));
  EXPECT_FALSE(fs::exists(opener.dir / "out"));
  EXPECT_TRUE(Log::lines().empty());
}

TEST(OpenUrl, AMissingOpenerIsLoggedAndReportsNothingStarted) {
  Log::setEcho(false);
  Log::clear();
  EXPECT_FALSE(openUrl("https://example.test", "/nonexistent/prowl-opener"));
  EXPECT_TRUE(Log::mentions("could not start /nonexistent/prowl-opener"));
}

}  // namespace
}  // namespace prowl
