// tools/check-layers.py, run as CI runs it: on small planted trees, where it
// must name each include against the layers by file and line, and on this
// repository, which must pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/run_binary.h"

namespace prowl {
namespace {

namespace fs = std::filesystem;

// Runs the layer script as a child process and judges it by its exit status and the exact text on
// stderr. The first test writes each row's files into a scratch tree, points the script at that
// tree and builds the expected report from the row's faults. The other two run the same script on
// the repository itself and on a folder that does not exist. The tree must be made fresh before a
// row's files are planted, because the scratch folder is shared by all rows of the table.
struct Planted {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // path, text
  // Empty: the check passes. Else each line it must print, the engine's
  // files first, then the game's, then the programs'.
  std::vector<std::string> faults;
};

class LayerCheck : public ::testing::Test {
 protected:
  // The folder carries the running test's name, so the tests of this fixture keep apart even when
  // they run side by side in separate processes.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    scratch_ = fs::temp_directory_path() / ("prowl-layers-" + std::string(info->name()));
    freshTree();
  }
  // The platform/ folder is made even for rows that plant only game/ or app/ files. Without it the
  // script would stop with its "has no platform/ folder" error before looking at any include.
  void freshTree() {
    fs::remove_all(scratch_);
    fs::create_directories(scratch_ / "tree" / "platform");
  }
  void TearDown() override { fs::remove_all(scratch_); }

  // A file stream does not create missing folders, so the parents come first. The stream is a
  // temporary that closes at the end of its statement, which puts the text on disk before the
  // script starts.
  void plant(const std::string& path, const std::string& text) {
    const fs::path file = scratch_ / "tree" / path;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }

  // The interpreter is the program and the script its first argument; root alone decides which
  // tree is examined. The script's path is joined from adjacent literals, so PROWL_SOURCE_DIR has
  // to be a string literal.
  test::BinaryResult check(const fs::path& root) {
    test::BinaryEnv env;
    env.program = PROWL_PYTHON;
    env.timeoutSeconds = 60;
    return test::runProwl({PROWL_SOURCE_DIR "/tools/check-layers.py", root.string()}, scratch_, env);
  }

  // Planted files go under "tree" inside this folder, not directly in it, which leaves room beside
  // them for a path that was never made.
  fs::path scratch_;
};

// Rows compare the whole of stderr, so a missing line, an extra one, a changed wording or a
// different order fails the row.
TEST_F(LayerCheck, NamesEachIncludeAgainstTheLayers) {
  const std::vector<Planted> cases = {
      {"engine includes the game",
       {{"platform/core/object.cpp", "#include <vector>\n\n#include \"game/flow/menu.h\"\n"}},
       {"platform/core/object.cpp:3: the engine includes game/flow/menu.h; the engine never knows the game"}},
      {"engine includes a program",
       {{"platform/ui/button.h", "#include \"app/commands.h\"\n"}},
       {"platform/ui/button.h:1: the engine includes app/commands.h; the engine never knows the app"}},
      {"game includes a program",
       {{"game/hud/card.cpp", "// a card\n  #  include \"app/run.h\"\n"}},
       {"game/hud/card.cpp:2: the game includes app/run.h; the game never knows the programs"}},
      {"core reaches up into a service",
       {{"platform/core/engine.h",
         "#include \"platform/core/clock.h\"\n#include \"platform/input/script.h\"\n"}},
       {"platform/core/engine.h:2: core includes platform/input/script.h, but input is not below core"}},
      {"a service reaches sideways",
       {{"platform/ui/minimap_view.cpp", "#include \"platform/services/advert_service.h\"\n"}},
       {"platform/ui/minimap_view.cpp:1: ui includes platform/services/advert_service.h, but services is not "
        "below ui"}},
      {"a service's insides from the game",
       {{"game/player/grip.cpp", "#include \"platform/physics/bullet_body.h\"\n"}},
       {"game/player/grip.cpp:1: platform/physics/bullet_body.h is inside the physics service; include its "
        "public "
        "headers instead"}},
      {"a renderer's inner file from a program",
       {{"app/play.cpp",
         "#include \"platform/render/gl/scene_renderer.h\"\n#include \"platform/render/gl/mesh_gpu.h\"\n"}},
       {"app/play.cpp:2: platform/render/gl/mesh_gpu.h is inside the render service; include its public "
        "headers "
        "instead"}},
      {"the scene loader's inner plan from the engine's other services",
       {{"platform/anim/rig.cpp",
         "#include \"platform/scene/scene_file.h\"\n#include \"platform/scene/scene_plan.h\"\n"}},
       {"platform/anim/rig.cpp:2: platform/scene/scene_plan.h is inside the scene service; include its "
        "public headers "
        "instead"}},
      {"a folder outside the layer table",
       {{"platform/runtime/boot.cpp", "#include \"platform/core/log.h\"\n"}},
       {"platform/runtime/boot.cpp:1: platform/runtime/ is no service in the layer table of "
        "tools/check-layers.py"}},
      {"several faults, each by file and line",
       {{"game/a.cpp", "#include \"app/x.h\"\n"}, {"platform/scene/b.cpp", "\n#include \"game/y.h\"\n"}},
       {"platform/scene/b.cpp:2: the engine includes game/y.h; the engine never knows the game",
        "game/a.cpp:1: the game includes app/x.h; the game never knows the programs"}},
      {"the novice's mind looks past the screen",
       {{"app/novice.cpp",
         "#include \"app/novice.h\"\n#include <cmath>\n#include \"app/novice_view.h\"\n"
         "#include \"platform/core/scene.h\"\n#include <game/animals/species.h>\n"},
        {"app/novice_player.cpp", "#include \"platform/core/engine.h\"\n"}},
       {"app/novice.cpp:4: the novice's mind includes platform/core/scene.h; it sees only app/novice_view.h",
        "app/novice.cpp:5: the novice's mind includes game/animals/species.h; it sees only "
        "app/novice_view.h"}},
      {"includes in the direction of the layers pass",
       {{"platform/audio/mixer.cpp",
         "#include \"platform/render/light.h\"\n#include \"platform/core/engine.h\"\n#include <AL/al.h>\n"},
        {"platform/render/gl/scene_renderer.cpp", "#include \"platform/render/gl/mesh_gpu.h\"\n"},
        {"platform/physics/world.cpp", "#include \"platform/physics/bullet_body.h\"\n"},
        {"platform/scene/scene_file.cpp", "#include \"platform/scene/scene_plan.h\"\n"},
        {"app/validate.cpp", "#include \"platform/scene/yaml_read.h\"\n"},
        {"game/hud/card.cpp", "#include \"platform/ui/button.h\"\n#include \"platform/render/gl/gl.h\"\n"},
        {"app/main.cpp", "#include \"game/flow/menu.h\"\n"},
        {"platform/core/text.cpp", "// \"game/x.h\" in a comment is no include\n"}},
       {}},
  };
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the previous row's files; a bad include left behind would add a fault that this row
    // does not list.
    freshTree();
    for (const auto& [path, text] : c.files) plant(path, text);
    const test::BinaryResult r = check(scratch_ / "tree");
    // A passing tree must also be silent. The continue skips the summary line below, which is
    // expected only when there are faults.
    if (c.faults.empty()) {
      EXPECT_EQ(r.exit, 0) << r.err;
      EXPECT_EQ(r.err, "");
      continue;
    }
    EXPECT_EQ(r.exit, 1) << r.err;
    // One line for each fault, then the count. The row with two faults expects its two lines
    // followed by "check-layers: 2 include(s) against the layers".
    std::string expected;
    for (const std::string& line : c.faults) expected += line + "\n";
    expected += "check-layers: " + std::to_string(c.faults.size()) + " include(s) against the layers\n";
    EXPECT_EQ(r.err, expected);
  }
}

// Nothing is planted here: the root is the real source tree. On failure the script's own report is
// printed, which names the offending include.
TEST_F(LayerCheck, TheRepositoryKeepsItsLayers) {
  const test::BinaryResult r = check(PROWL_SOURCE_DIR);
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// Status 2 keeps a run that could not start apart from status 1, which means faults were found.
// "nowhere" is never created, since the set-up makes only "tree".
TEST_F(LayerCheck, AFolderThatIsNoRepositoryIsAnError) {
  const test::BinaryResult r = check(scratch_ / "nowhere");
  EXPECT_EQ(r.exit, 2);
  EXPECT_NE(r.err.find("has no platform/ folder"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace prowl
