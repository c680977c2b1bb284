// Hostile input to the program's commands: absurd rates and step settings,
// devices and FIFOs where files belong, broken controllers and build
// orders, calls that would strand the menu, and words that would garble a
// terminal. Each row ends in a clean refusal (the exit status and the words
// a user reads) or in the sound behaviour, and never in a hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/frontend_rig.h"
#include "game/frontend/main_menu.h"
#include "platform/core/log.h"
#include "platform/input/script.h"
#include "platform/render/render_world.h"
#include "support/run_binary.h"

namespace prowl {
namespace {

namespace fs = std::filesystem;
using test::BinaryResult;

const std::string kContent = PROWL_CONTENT_DIR;

class HostileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "prowl-hostile-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::string write(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  std::string fifo(const std::string& name) {
    const std::string p = (dir / name).string();
    EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
    return p;
  }
  // A project of one scene, `scene.yaml` in the folder, with `extra` lines.
  std::string project(const std::string& extra = "") {
    return write("project.yaml", "buildOrder:\n  - {name: Only, file: scene.yaml}\n" + extra);
  }

  // Runs the program; a FIFO among the words gets a writer after a while,
  // so that a program that waits for one ends, and the row fails instead of
  // hanging the suite.
  BinaryResult run(const std::vector<std::string>& args, const std::vector<std::string>& fifos = {}) {
    std::atomic<bool> done{false}, unblocked{false};
    std::thread watchdog([&] {
      for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (done) return;
      for (const std::string& f : fifos) {
        const int fd = ::open(f.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
          unblocked = true;
          ::close(fd);
        }
      }
    });
    test::BinaryEnv env;
    env.timeoutSeconds = 30;
    BinaryResult r = test::runProwl(args, dir, env);
    done = true;
    watchdog.join();
    EXPECT_FALSE(unblocked) << "the program waited for a writer on a FIFO";
    return r;
  }

  fs::path dir;
};

struct Row {
  const char* item;
  std::vector<std::string> args;  // "@x" stands for the file x in the test's folder
  int exit;
  std::vector<std::string> said;  // fragments of the error output, all required
};

// Words and files that the program refuses before any frame runs.
TEST_F(HostileInput, AbsurdArgumentsAreRefusedWithAClearMessage) {
  const std::string bigScript = (dir / "big.txt").string();
  {
    // Sparse: the size is what counts, not the bytes.
    std::ofstream(bigScript).close();
    fs::resize_file(bigScript, (std::size_t{64} << 20) + 1);
  }
  const std::string pipe = fifo("pipe");
  project();
  write("scene.yaml", "objects:\n  - name: A\n");
  write("tiny_step.yaml", "buildOrder:\n  - {name: Only, file: scene.yaml}\nstepSeconds: 1e-9\n");
  write("huge_cap.yaml", "buildOrder:\n  - {name: Only, file: scene.yaml}\nmaxStepsPerFrame: 2147483647\n");
  write("long_frame.yaml", "buildOrder:\n  - {name: Only, file: scene.yaml}\nmaxFrameDelta: 1e9\n");
  write("no_presets.yaml", "buildOrder:\n  - {name: Only, file: scene.yaml}\nquality:\n  presets: []\n");
  write("empty_order.yaml", "buildOrder: []\n");
  write("no_order.yaml", "stepSeconds: 0.02\n");
  write("missing_menu/project.yaml", "buildOrder:\n  - {name: Splash, file: " + kContent +
                                         "/scenes/Splash.yaml}\n  - {name: Menu, file: scenes/Menu.yaml}\n");

  const std::string frames = "cannot be used together";
  const Row rows[] = {
      // 13: rates that make a run endless or overflow its frame count.
      {"13 fps 1e12",
       {"run", "--fps", "1e12"},
       2,
       {"--fps needs a number of frames per second above 0 and at most 10000"}},
      {"13 fps 1e20", {"run", "--fps", "1e20", "--seconds", "1"}, 2, {"at most 10000, got \"1e20\""}},
      {"13 soak fps", {"soak", "--fps", "1e12"}, 2, {"prowl soak: --fps needs"}},
      {"13 seconds",
       {"run", "--seconds", "1e12"},
       2,
       {"--seconds 1e+12 at 60 fps is 6e+13 frames, more than the 1e+12"}},
      // 14: devices, FIFOs and huge files where a file belongs.
      {"14 input zero",
       {"run", "--input", "/dev/zero"},
       2,
       {"/dev/zero:0: cannot read the script file: not a regular file but a character device"}},
      {"14 input fifo", {"run", "--input", pipe}, 2, {"not a regular file but a FIFO"}},
      {"14 project fifo", {"run", "--project", pipe}, 2, {pipe + ": not a regular file but a FIFO"}},
      {"14 validate fifo", {"validate", pipe}, 1, {pipe + ": not a regular file but a FIFO"}},
      {"14 validate device",
       {"validate", "/dev/zero"},
       1,
       {"/dev/zero: not a regular file but a character device"}},
      {"14 huge script",
       {"run", "--input", bigScript},
       2,
       {"cannot read the script file: larger than 64 MiB"}},
      // 15: step settings that would run millions of steps a frame.
      {"15 step",
       {"validate", "@tiny_step.yaml"},
       1,
       {"tiny_step.yaml:3:14: \"stepSeconds\": expected a number of seconds from 0.001 to 1, got \"1e-9\""}},
      {"15 cap",
       {"validate", "@huge_cap.yaml"},
       1,
       {"huge_cap.yaml:3:19: \"maxStepsPerFrame\": expected a whole number from 1 to 100"}},
      {"15 frame",
       {"validate", "@long_frame.yaml"},
       1,
       {"long_frame.yaml:3:16: \"maxFrameDelta\": expected a number of seconds from 0.001 to 10"}},
      {"15 run", {"run", "--project", "@tiny_step.yaml"}, 2, {"tiny_step.yaml:3:14:", "has 1 error"}},
      // 17: build orders that cannot start or cannot reach the menu.
      {"17 empty",
       {"validate", "@empty_order.yaml"},
       1,
       {"empty_order.yaml:1:1: \"buildOrder\": the build order lists no scene"}},
      {"17 none",
       {"validate", "--project", "@no_order.yaml", "@no_order.yaml"},
       1,
       {"\"buildOrder\": a project file needs a build order"}},
      {"17 menu missing",
       {"run", "--project", "@missing_menu/project.yaml", "--frames", "1"},
       2,
       {"missing_menu/project.yaml:3:24: \"buildOrder\": no scene file \"scenes/Menu.yaml\""}},
      // 19: messages.
      {"19 no presets",
       {"validate", "@no_presets.yaml"},
       1,
       {"\"quality\": presets: expected at least one preset name, got an empty list"}},
      {"19 frames -0", {"run", "--frames", "-0"}, 2, {"--frames needs a whole number of frames, got \"-0\""}},
      {"19 seconds -0",
       {"run", "--seconds", "-0"},
       2,
       {"--seconds needs a number of seconds of 0 or more, got \"-0\""}},
      {"19 twice run", {"run", "--fps", "30", "--fps", "60"}, 2, {"option --fps is given twice"}},
      {"19 twice flag", {"run", "--quiet", "--quiet"}, 2, {"option --quiet is given twice"}},
      {"19 twice play", {"play", "--frames", "1", "--frames=2"}, 2, {"option --frames is given twice"}},
      {"19 twice soak", {"soak", "--laps", "1", "--laps", "2"}, 2, {"option --laps is given twice"}},
      {"19 twice validate",
       {"validate", "--project", "a", "--project=b", "x"},
       2,
       {"option --project is given twice"}},
      {"19 frames and seconds", {"run", "--frames", "1", "--seconds", "1"}, 2, {frames}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    std::vector<std::string> args;
    for (const std::string& a : row.args)
      args.push_back(a.rfind('@', 0) == 0 ? (dir / a.substr(1)).string() : a);
    const BinaryResult r = run(args, {pipe});
    EXPECT_EQ(r.exit, row.exit) << r.err;
    for (const std::string& s : row.said) EXPECT_NE(r.err.find(s), std::string::npos) << s << "\n" << r.err;
    // The refusal is all that happens: no run, no frames.
    EXPECT_EQ(r.err.find(" frames at "), std::string::npos) << r.err;
  }
}

// 19: a word with a terminal control in it comes back visible, never raw.
TEST_F(HostileInput, ControlCharactersInEchoedWordsAreShownEscaped) {
  const std::string script = write("esc.txt", "0.1 jump\x1b[2J now\n");
  const struct {
    const char* item;
    std::vector<std::string> args;
    const char* shown;
  } rows[] = {
      {"scene", {"run", "--scene", "Menu\x1b[2J", "--quiet"}, "no scene \"Menu\\x1B[2J\""},
      {"option", {"run", "--colour\x07"}, "unknown option --colour\\x07"},
      {"command", {"launch\x1b]0;x\x07"}, "unknown command \"launch\\x1B]0;x\\x07\""},
      {"script", {"run", "--input", script}, "unknown command \"jump\\x1B[2J\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.item);
    const BinaryResult r = run(row.args);
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find(row.shown), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find_first_of("\x1b\x07"), std::string::npos) << "a raw control character reached stderr";
  }
}

// 16: every shipped file passes validate, each of its kind (scenes,
// prefabs, controllers, looks, clips and the project).
TEST_F(HostileInput, ValidateAcceptsEveryShippedContentFile) {
  std::vector<std::string> args{"validate"};
  std::size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(kContent))
    if (e.is_regular_file() && e.path().extension() == ".yaml") {
      args.push_back(e.path().string());
      ++files;
    }
  ASSERT_GT(files, 60u) << "the content folder was not found whole";
  const BinaryResult r = run(args);
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, std::to_string(files) + " files OK\n") << r.err;
}

// 16, 17: and refuses each broken one, whatever its kind, with file:line:column.
TEST_F(HostileInput, ValidateRefusesEachBrokenKindOfFile) {
  write("anim/Panel.yaml", "parameters:\n  isOpen: maybe\nlayers: []\n");
  write("loose/fade.yaml",
        "parameters:\n  isOpen: false\nlayers:\n  - name: Base\n    default: Nowhere\n    states: []\n");
  write("scene.yaml", "objects:\n  - name: A\n    components:\n      - type: NoSuchClass\n");
  write("prefab.yaml", "prefab:\n  name: P\n  components:\n    - type: Nothing\n");
  fs::create_directories(dir / "folder.yaml");
  write("uses_folder.yaml", "objects:\n  - prefab: folder.yaml\n");
  const std::string pipe = fifo("pipe.yaml");
  write("uses_fifo.yaml", "objects:\n  - prefab: pipe.yaml\n");
  write("looks/Bad.yaml", "bodyLength: x\n");
  write("looks/shapes.yaml", "tags: 3\n");
  write("clips/Bad.yaml", "nothing: 1\n");
  project();
  write("bad_order/project.yaml", "buildOrder:\n  - {name: Splash, file: nowhere.yaml}\n");
  const struct {
    const char* file;
    const char* said;
  } rows[] = {
      {"anim/Panel.yaml", "anim/Panel.yaml:2:11:"},
      {"loose/fade.yaml", "loose/fade.yaml:6:5: \"states\": a layer needs at least one state"},
      {"scene.yaml", "scene.yaml:4:15:"},
      {"prefab.yaml", "prefab.yaml:4:13: \"type\": unknown component class \"Nothing\""},
      {"uses_folder.yaml", "uses_folder.yaml:2:13: \"prefab\": the prefab \"folder.yaml\""},
      {"uses_fifo.yaml", "is not a regular file (a FIFO, a device or a socket), not a prefab file"},
      {"looks/Bad.yaml", "looks/Bad.yaml:1:13: \"bodyLength\": expected a number"},
      {"looks/shapes.yaml", "looks/shapes.yaml:1:7: \"tags\": expected a map of names to shapes"},
      {"clips/Bad.yaml", "clips/Bad.yaml:1:1: \"nothing\": not a key of a clip file"},
      {"bad_order/project.yaml",
       "bad_order/project.yaml:2:26: \"buildOrder\": no scene file \"nowhere.yaml\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const BinaryResult r =
        run({"validate", "--project", (dir / "project.yaml").string(), (dir / row.file).string()}, {pipe});
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_NE(r.err.find(row.said), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("not a key of a scene file"), std::string::npos)
        << "taken for the wrong kind: " << r.err;
  }
}

// 16: a controller that cannot load stops the run, even a quiet one, with
// its faults printed, instead of playing a frozen character to exit 0.
TEST_F(HostileInput, ABrokenControllerStopsTheRun) {
  write("broken.yaml", "parameters:\n  isOpen: maybe\nlayers: []\n");
  write("scene.yaml",
        "objects:\n  - name: Panel\n    components:\n      - type: AnimationStateMachine\n"
        "        controller: broken.yaml\n");
  const BinaryResult r =
      run({"run", "--project", project(), "--quiet", "--prefs", (dir / "p.sqlite").string()});
  EXPECT_EQ(r.exit, 2) << r.err;
  EXPECT_NE(r.err.find("broken.yaml:2:11:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("an animation controller has"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the run stopped after frame 0"), std::string::npos) << r.err;
}

// 19: old line ends are line ends, in scenes and in scripts alike.
TEST_F(HostileInput, CarriageReturnLineEndsReadAsLines) {
  write("scene.yaml", "objects:\r  - name: A\r  - name: B\r    components:\r      - type: Nothing\r");
  const BinaryResult bad = run({"validate", "--project", project(), (dir / "scene.yaml").string()});
  EXPECT_EQ(bad.exit, 1);
  EXPECT_NE(bad.err.find("scene.yaml:5:15:"), std::string::npos) << "the fault's own line: " << bad.err;

  write("scene.yaml", "objects:\r  - name: A\r  - name: B\r");
  const BinaryResult good =
      run({"validate", "--project", (dir / "project.yaml").string(), (dir / "scene.yaml").string()});
  EXPECT_EQ(good.exit, 0) << good.err;

  std::vector<ScriptError> errors;
  const Script s = parseScript("0.1 key tap escape\r0.2 key tap space\r\n0.3 stick 0 1\r", "cr.run", errors);
  EXPECT_TRUE(errors.empty()) << errors[0].text();
  ASSERT_EQ(s.commands.size(), 3u);
  EXPECT_EQ(s.commands[2].line, 3);
}

// 18: a call that leaves out its argument is refused where the script is
// read, and again where it is played, so the menu keeps its current panel.
TEST_F(HostileInput, ACallWithoutItsArgumentIsRefused) {
  const std::string script = write("call.txt", "0.1 call MenuManager MenuManger.ShowMenu\n");
  const BinaryResult r = run({"run", "--scene", "Menu", "--input", script, "--quiet"});
  EXPECT_EQ(r.exit, 2);
  EXPECT_NE(r.err.find("call.txt:1: MenuManger.ShowMenu takes an argument (@PATH of an object with a Menu)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("\"?\""), std::string::npos) << r.err;

  // Played from a script made by hand, past the reading.
  frontend_test::FrontEnd game("Menu");
  game.run(frontend_test::kFade);
  for (const char* method : {"ShowMenu", "Showothermenu", "OtherMenu"}) {
    SCOPED_TRACE(method);
    ScriptCommand c;
    c.kind = ScriptCommand::Kind::Call;
    c.line = 1;
    c.path = "MenuManager";
    c.className = "MenuManger";
    c.method = method;
    ScriptPlayer player(Script{"hand.run", {c}});
    player.apply(game.engine(), 0);
    game.run(frontend_test::kFade);
    EXPECT_TRUE(Log::mentions(std::string("call: MenuManger.") + method + " takes an argument"));
    EXPECT_TRUE(game.isOpen("Canvas/MainPanel"));
    EXPECT_EQ(game.alpha("Canvas/MainPanel"), 1);
  }
  // The menu still answers its buttons.
  game.click("Canvas/MainPanel/Start");
  game.run(frontend_test::kFade);
  EXPECT_FALSE(game.isOpen("Canvas/MainPanel"));
}

// 19: a method that meets its unset argument (a binding may leave it out)
// names that argument in its error, not a "?".
TEST_F(HostileInput, AnUnsetArgumentIsNamedInItsError) {
  frontend_test::FrontEnd game("Menu");
  game.run(frontend_test::kFade);
  Log::clear();
  EXPECT_FALSE(game.engine().callMethod(game.on<MainMenu>("MenuManager"), "othermenuopen", MethodArg{}));
  EXPECT_TRUE(Log::mentions("field \"argument\" is not set")) << Log::lines().back().text;
  EXPECT_FALSE(Log::mentions("\"?\""));
}

// 18: a script that calls the level button and the play button by name,
// with mission 40 locked or not, is what the two buttons do: the load starts
// three seconds later and nothing is logged of a lock. Only the lock panel,
// whose accept button stays closed, keeps a player from a locked mission.
TEST_F(HostileInput, ACallLoadsTheSelectedMissionAsThePlayButtonDoes) {
  const struct {
    int cleared;
    bool lockPanel;
  } rows[] = {{39, true}, {40, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.cleared);
    frontend_test::FrontEnd game("Menu", {{"levelscleared", row.cleared}});
    std::vector<ScriptError> errors;
    ScriptPlayer player(
        parseScript("0 call MenuManager MenuManger.level_40_selected\n"
                    "0 call MenuManager MenuManger.Load_Level1\n",
                    "lock.run", errors));
    ASSERT_TRUE(errors.empty());
    game.run(0.1);  // the menu's own start selects mission 1
    player.apply(game.engine(), 0);
    game.run(1);
    EXPECT_TRUE(game.isOpen("Canvas/LoadingPanel"));
    EXPECT_EQ(game.isOpen("Canvas/LockPanel"), row.lockPanel);
    game.run(5);
    EXPECT_EQ(game.sceneName(), "Level40");
    EXPECT_FALSE(Log::mentions("locked"));
  }
}

// 19: a capture that cannot be written says why, and a link planted under
// its name is neither followed nor replaced.
TEST_F(HostileInput, ACaptureThatCannotBeWrittenSaysWhy) {
  Log::setEcho(false);
  FrameImage frame;
  frame.width = 2;
  frame.height = 2;
  frame.rgba.assign(16, 200);
  const struct {
    const char* item;
    std::string folder;
    const char* reason;
  } rows[] = {
      {"folder is a file", write("plain", "x") + "/shots", "Not a directory"},
      {"name too long", (dir / "shots").string(), "File name too long"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.item);
    Log::clear();
    RenderWorld world(row.folder);
    world.attachWindow(true);
    ASSERT_TRUE(world.requestCapture(std::string(row.item[0] == 'n' ? 300 : 4, 'a') + ".png", 1));
    world.setFrame(frame);
    EXPECT_TRUE(Log::mentions(row.reason)) << (Log::lines().empty() ? "" : Log::lines().back().text);
  }

  const fs::path shots = dir / "linked";
  fs::create_directories(shots);
  const fs::path victim = dir / "victim.txt";
  fs::create_symlink(victim, shots / "shot.png");
  Log::clear();
  RenderWorld world(shots);
  world.attachWindow(true);
  ASSERT_TRUE(world.requestCapture("shot.png", 1));
  world.setFrame(frame);
  EXPECT_FALSE(fs::exists(victim)) << "the capture followed the link";
  EXPECT_TRUE(fs::is_symlink(shots / "shot.png"));
}

}  // namespace
}  // namespace prowl
