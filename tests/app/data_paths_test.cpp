// The program finds its content and fonts beside itself, as an installed copy
// must: a copy moved to another folder with a share/prowl/ next to its own
// folder plays from there, a copy without one says which file it missed,
// and PROWL_DATA_DIR points it anywhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace prowl::app_test {
namespace {

namespace fs = std::filesystem;

class MovedProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "prowl-moved-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "bin");
    fs::copy_file(PROWL_BINARY, dir_ / "bin" / "prowl");
    fs::permissions(dir_ / "bin" / "prowl", fs::perms::owner_all);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // share/prowl/ under `root` with the sources' content and the font.
  static void makeDataFolder(const fs::path& root) {
    fs::create_directories(root / "fonts");
    fs::create_directory_symlink(PROWL_CONTENT_DIR, root / "content");
    fs::create_symlink(PROWL_FONT_FILE, root / "fonts" / "DejaVuSans.ttf");
  }
  test::BinaryResult run(const std::vector<std::string>& args, std::vector<std::string> set = {}) {
    test::BinaryEnv env;
    env.inScratch = true;
    env.program = (dir_ / "bin" / "prowl").string();
    env.unset = {"PROWL_DATA_DIR"};
    env.set = std::move(set);
    return test::runProwl(args, dir_, env);
  }
  fs::path dir_;
};

TEST_F(MovedProgram, FindsItsDataBesideItselfOrWhereTheVariableSays) {
  const std::vector<std::string> shortRun{"run", "--scene", "0",       "--frames",
                                          "30",  "--quiet", "--prefs", (dir_ / "p.sqlite").string()};
  // Nothing beside it: the file it looked for is named, and nothing ran.
  test::BinaryResult r = run(shortRun);
  EXPECT_EQ(r.exit, 2) << r.err;
  EXPECT_NE(r.err.find((dir_ / "share" / "prowl" / "content" / "project.yaml").string()), std::string::npos)
      << r.err;

  // Installed beside it, as bin/ and share/prowl/ under one prefix.
  makeDataFolder(dir_ / "share" / "prowl");
  r = run(shortRun);
  EXPECT_EQ(r.exit, 0) << r.err;
  r = run({"run", "--help"});
  EXPECT_NE(r.out.find("(default: " + (dir_ / "share" / "prowl" / "content" / "project.yaml").string() + ")"),
            std::string::npos)
      << r.out;

  // The variable wins over what is beside it.
  const fs::path elsewhere = dir_ / "elsewhere";
  r = run({"run", "--help"}, {"PROWL_DATA_DIR=" + elsewhere.string()});
  EXPECT_NE(r.out.find("(default: " + (elsewhere / "content" / "project.yaml").string() + ")"),
            std::string::npos)
      << r.out;
  r = run(shortRun, {"PROWL_DATA_DIR=" + elsewhere.string()});
  EXPECT_EQ(r.exit, 2) << r.err;
  makeDataFolder(elsewhere);
  r = run(shortRun, {"PROWL_DATA_DIR=" + elsewhere.string()});
  EXPECT_EQ(r.exit, 0) << r.err;
}

}  // namespace
}  // namespace prowl::app_test
