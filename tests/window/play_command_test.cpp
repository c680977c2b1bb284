// `prowl play` as a player starts it: its options, the headless bot run it
// falls back to without a display (one line says so), and a short windowed
// run that ends on its own and reports its figures.
#include "app/play_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window/gl_window.h"

extern char** environ;

namespace prowl::window_test {
namespace {

namespace fs = std::filesystem;

TEST(PlayOptions, ReadsEveryOptionAndRefusesBadValues) {
  struct Row {
    std::vector<std::string> args;
    const char* error;  // nullptr: accepted
  };
  const Row rows[] = {
      {{"--scene", "Level03", "--width=800", "--height", "600", "--fullscreen", "--frames", "10", "--stats",
        "--quality", "Low", "--screenshot-dir", "shots", "--hidden", "--prefs", "p.sqlite"},
       nullptr},
      {{"--width", "0"}, "--width needs a whole number of pixels from 16 to 16384, got \"0\""},
      {{"--height", "tall"}, "--height needs a whole number of pixels from 16 to 16384, got \"tall\""},
      {{"--frames", "-1"}, "--frames needs a whole number of frames, got \"-1\""},
      {{"--frames"}, "option --frames needs a value"},
      {{"--stats=yes"}, "option --stats takes no value"},
      {{"--scene="}, "--scene needs a value"},
      {{"--fps", "30"}, "unknown option --fps"},
      {{"Level01"}, "unexpected argument Level01"},
  };
  for (const Row& r : rows) {
    app::PlayOptions o;
    std::string error;
    const bool ok = app::parsePlayOptions(r.args, o, error);
    EXPECT_EQ(ok, r.error == nullptr) << r.args[0];
    if (r.error) {
      EXPECT_EQ(error, r.error);
    }
  }
  app::PlayOptions o;
  std::string error;
  ASSERT_TRUE(app::parsePlayOptions(rows[0].args, o, error));
  EXPECT_EQ(o.scene, "Level03");
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 600);
  EXPECT_TRUE(o.fullscreen && o.hidden && o.stats);
  EXPECT_EQ(o.frames, 10u);
  EXPECT_EQ(o.quality, "Low");
  EXPECT_EQ(o.screenshotDir, "shots");
  EXPECT_EQ(o.prefs, "p.sqlite");
}

struct Result {
  int exit = -1;
  std::string out, err;
};

class PlayBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "prowl-play-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs the program in the temporary folder; `withoutDisplay` takes away
  // every variable that could name a display.
  Result run(std::vector<std::string> args, bool withoutDisplay, const std::string& extraEnv = "") {
    args.insert(args.begin(), PROWL_BINARY);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string_view v(*e);
      const bool display =
          v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=") || v.starts_with("SDL_VIDEODRIVER=");
      if (!v.starts_with("XDG_DATA_HOME=") && !(withoutDisplay && display)) env.emplace_back(v);
    }
    env.push_back("XDG_DATA_HOME=" + (dir_ / "data").string());
    if (!extraEnv.empty()) env.push_back(extraEnv);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string out = (dir_ / "stdout").string(), err = (dir_ / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
    pid_t pid = 0;
    Result r;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << argv[0];
      return r;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read(out);
    r.err = read(err);
    return r;
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  fs::path dir_;
};

TEST_F(PlayBinary, WithoutADisplayItSaysSoOnceAndTheBotPlaysMissionOne) {
  struct Row {
    const char* env;   // besides every display variable taken away
    const char* says;  // the first line, up to the reason's end
  };
  const Row rows[] = {
      {"",
       "prowl play: no display: neither DISPLAY nor WAYLAND_DISPLAY is set (run under a desktop session or "
       "xvfb-run)"},
      // SDL's invisible driver opens no GL window.
      {"SDL_VIDEODRIVER=dummy", "prowl play: cannot open a window: "},
  };
  for (const Row& row : rows) {
    const Result r =
        run({"play", "--frames", "120", "--prefs", (dir_ / "prefs.sqlite").string()}, true, row.env);
    ASSERT_EQ(r.exit, 0) << r.err;
    const std::string first = r.err.substr(0, r.err.find('\n'));
    EXPECT_TRUE(first.starts_with(row.says)) << first;
    EXPECT_TRUE(first.ends_with("; running mission 1 headless with the bot instead")) << first;
    EXPECT_EQ(count(r.err, "headless with the bot instead"), 1);
    EXPECT_NE(r.err.find("prowl run: 120 frames at 60 fps, ended in scene \"Level01\""), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("the bot's levels:"), std::string::npos);
  }
}

TEST_F(PlayBinary, InAWindowItRunsItsFramesAndReportsMemoryAndFrameTimes) {
  if (const std::string problem = GlWindow::displayProblem(); !problem.empty())
    GTEST_SKIP() << "nothing to draw on here: " << problem;
  const Result r = run({"play", "--hidden", "--frames", "90", "--scene", "Menu", "--stats", "--prefs",
                        (dir_ / "prefs.sqlite").string()},
                       false);
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(count(r.err, "no display"), 0) << r.err;
  EXPECT_NE(r.err.find("prowl play: 90 frames, ended in scene \"Menu\""), std::string::npos) << r.err;
  std::istringstream out(r.out);
  std::string memory, times;
  std::getline(out, memory);
  std::getline(out, times);
  double mb = 0;
  ASSERT_EQ(std::sscanf(memory.c_str(), "peak memory (VmHWM): %lf MB", &mb), 1) << r.out;
  EXPECT_GT(mb, 1);
  EXPECT_TRUE(times.starts_with("frames: 90, frame time mean ")) << times;
}

}  // namespace
}  // namespace prowl::window_test
