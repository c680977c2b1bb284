// `prowl play` as a player starts it: its options, the headless bot run it
// falls back to without a display (one line says so), and a short windowed
// run that ends on its own and reports its figures.
#include "app/play_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window/gl_window.h"
#include "support/run_binary.h"
#include "window/stored_png.h"

namespace prowl::window_test {
namespace {

namespace fs = std::filesystem;

// A table drives the parser. A row with a null error must be accepted, and any other row must be
// refused with exactly that message, so rewording a message in the parser means changing it here
// too.
TEST(PlayOptions, ReadsEveryOptionAndRefusesBadValues) {
  struct Row {
    std::vector<std::string> args;
    const char* error;  // nullptr: accepted
  };
  // The first row has to stay first, because the field checks after the loop parse rows[0] again.
  // It mixes "--width=800" with "--height 600" so that both ways of giving a value are covered. In
  // the adverts rows "every 30" is one argument with a space in it, not two.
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
      {{"--fixed-fps", "0"}, "--fixed-fps needs a number of frames per second from 1 to 1000, got \"0\""},
      {{"--fixed-fps", "30x"}, "--fixed-fps needs a number of frames per second from 1 to 1000, got \"30x\""},
      {{"--bot", "--input", "s.txt"}, "--bot and --input cannot be used together: one player at a time"},
      {{"--input", "s.txt", "--fixed-fps=24"}, nullptr},
      {{"--adverts", "every 30"}, nullptr},
      {{"--adverts", "sometimes"},
       "--adverts needs always, never or \"every N\" (N seconds above 0), got \"sometimes\""},
  };
  for (const Row& r : rows) {
    // Fresh options and a fresh error for each row, so nothing left by one parse can make the next
    // one pass.
    app::PlayOptions o;
    std::string error;
    const bool ok = app::parsePlayOptions(r.args, o, error);
    EXPECT_EQ(ok, r.error == nullptr) << r.args[0];
    if (r.error) {
      EXPECT_EQ(error, r.error);
    }
  }
  // The loop only shows that the first row is accepted; this second parse shows that each value
  // reached its own field.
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

using Result = test::BinaryResult;

// Gives each test its own new folder for preferences, scripts and pictures, so runs cannot see
// each other's files. The folder goes away in TearDown, which also runs after a failed ASSERT in
// the test body.
class PlayBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "prowl-play-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so it needs a writable buffer, and dir_ can
    // be taken from the pattern only after the call has succeeded. A failure here is fatal and the
    // test body is not run.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // With an error code, remove_all reports a failed deletion through ec instead of throwing out
    // of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs the program in the temporary folder; `withoutDisplay` takes away
  // every variable that could name a display.
  Result run(const std::vector<std::string>& args, bool withoutDisplay, const std::string& extraEnv = "") {
    test::BinaryEnv env;
    env.inScratch = true;
    if (withoutDisplay) env.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    // One "NAME=value" entry; an empty string adds nothing. A caller may set a variable that is
    // also in the unset list, as the SDL_VIDEODRIVER=dummy row does, so that row relies on the set
    // entry winning.
    if (!extraEnv.empty()) env.set.push_back(extraEnv);
    return test::runProwl(args, dir_, env);
  }
  // Counts occurrences, stepping one character past each match, so overlapping ones count too:
  // "aa" is found twice in "aaa".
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
  // The first row spells out the whole reason. The second stops where the window error's own text
  // begins, since that wording is not fixed here.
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
    // If there is no newline, find gives npos and substr returns the whole output, so a single
    // unfinished line is still checked.
    const std::string first = r.err.substr(0, r.err.find('\n'));
    // The start and the end are checked separately because the reason between them can vary.
    EXPECT_TRUE(first.starts_with(row.says)) << first;
    EXPECT_TRUE(first.ends_with("; running mission 1 headless with the bot instead")) << first;
    // Counted over all of the error output, not just the first line, so a repeat of the notice
    // later in the run fails the test.
    EXPECT_EQ(count(r.err, "headless with the bot instead"), 1);
    EXPECT_NE(r.err.find("prowl run: 120 frames at 60 fps, ended in scene \"Level01\""), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("the bot's levels:"), std::string::npos);
  }
}

TEST_F(PlayBinary, InAWindowItRunsItsFramesAndReportsMemoryAndFrameTimes) {
  // An empty string means a window can be opened. Otherwise the test is skipped rather than
  // failed, so the suite still passes on a machine without a display.
  if (const std::string problem = GlWindow::displayProblem(); !problem.empty())
    GTEST_SKIP() << "nothing to draw on here: " << problem;
  const Result r = run({"play", "--hidden", "--frames", "90", "--scene", "Menu", "--stats", "--prefs",
                        (dir_ / "prefs.sqlite").string()},
                       false);
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(count(r.err, "no display"), 0) << r.err;
  EXPECT_NE(r.err.find("prowl play: 90 frames, ended in scene \"Menu\""), std::string::npos) << r.err;
  // The figures are read from standard output, while the closing summary above is looked for in
  // the error output. Their order matters: the memory line comes first, the frame times second.
  std::istringstream out(r.out);
  std::string memory, times;
  std::getline(out, memory);
  std::getline(out, times);
  double mb = 0;
  ASSERT_EQ(std::sscanf(memory.c_str(), "peak memory (VmHWM): %lf MB", &mb), 1) << r.out;
  EXPECT_GT(mb, 1);
  EXPECT_TRUE(times.starts_with("frames: 90, frame time mean ")) << times;
}

TEST_F(PlayBinary, AScriptsCapturesAreTheFramesDrawnAtTheirTimes) {
  if (const std::string problem = GlWindow::displayProblem(); !problem.empty())
    GTEST_SKIP() << "nothing to draw on here: " << problem;
  // The splash at 0.5 s, then the menu once the tap has loaded it; at a
  // fixed 30 fps both fall on the same frames however slow the GL is.
  const fs::path script = dir_ / "shots.txt";
  // The script must be closed before the program starts, or its text could still be sitting in
  // this process's buffer.
  std::FILE* f = std::fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("0.5 capture splash\n1.0 click Canvas/TapToContinue\n3.0 capture menu\n", f);
  std::fclose(f);
  const fs::path shots = dir_ / "shots";
  // At 30 fps the captures at 0.5 s and 3.0 s fall near frames 15 and 90, and the click near frame
  // 30. The 100 frames leave about ten after the last capture; a later capture time needs a higher
  // frame count.
  const Result r = run({"play", "--hidden", "--width", "320", "--height", "180", "--fixed-fps", "30",
                        "--frames", "100", "--input", script.string(), "--screenshot-dir", shots.string(),
                        "--prefs", (dir_ / "prefs.sqlite").string()},
                       false);
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.err.find("prowl play: 100 frames, ended in scene \"Menu\""), std::string::npos) << r.err;
  const FrameImage splash = readStoredPng(shots / "splash.png");
  const FrameImage menu = readStoredPng(shots / "menu.png");
  // Scripted captures come out at the window's own size, unlike the screenshot key's pictures,
  // which are larger.
  ASSERT_EQ(splash.width, 320);
  ASSERT_EQ(splash.height, 180);
  ASSERT_EQ(menu.width, 320);
  // Two different screens, so two different pictures.
  EXPECT_NE(splash.rgba, menu.rgba);
  // Only the pictures: the temporary files they were written through are gone.
  int files = 0;
  for (const auto& e : fs::directory_iterator(shots)) {
    ++files;
    EXPECT_EQ(e.path().extension(), ".png") << e.path();
  }
  EXPECT_EQ(files, 2);
}

TEST_F(PlayBinary, TheScreenshotKeyWritesIntoThePicturesFolderAndSaysWhere) {
  if (const std::string problem = GlWindow::displayProblem(); !problem.empty())
    GTEST_SKIP() << "nothing to draw on here: " << problem;
  const fs::path script = dir_ / "keys.txt";
  std::FILE* f = std::fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // The tap at 1.0 s comes near frame 30 of the 45 run below, which leaves about 15 frames for the
  // picture to be drawn and written.
  std::fputs("1.0 key tap L\n", f);
  std::fclose(f);
  const fs::path pictures = dir_ / "pictures";
  // XDG_PICTURES_DIR points the program at a folder inside the test's own, so the picture does not
  // land in the user's real one.
  const Result r =
      run({"play", "--hidden", "--scene", "Level01", "--width", "160", "--height", "90", "--fixed-fps", "30",
           "--frames", "45", "--input", script.string(), "--prefs", (dir_ / "prefs.sqlite").string()},
          false, "XDG_PICTURES_DIR=" + pictures.string());
  ASSERT_EQ(r.exit, 0) << r.err;
  ASSERT_TRUE(fs::is_directory(pictures / "Prowl")) << r.err;
  // The full file name is not known beforehand, so the folder is listed and exactly one picture is
  // expected; its path is then used to check the message and the image.
  std::vector<fs::path> shots;
  for (const auto& e : fs::directory_iterator(pictures / "Prowl")) shots.push_back(e.path());
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].filename().string().starts_with("prowl_")) << shots[0];
  EXPECT_EQ(shots[0].extension(), ".png");
  // The newline in the searched text makes the path the end of its line, so a longer path that
  // merely begins the same way does not match.
  EXPECT_NE(r.err.find("screen capture: " + shots[0].string() + "\n"), std::string::npos) << r.err;
  EXPECT_GT(readStoredPng(shots[0]).width, 160) << "drawn at its super size";
  // Nothing lands in the folder the game was started in.
  EXPECT_FALSE(fs::exists(dir_ / "screenshots"));
}

}  // namespace
}  // namespace prowl::window_test
