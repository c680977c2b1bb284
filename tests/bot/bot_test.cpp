// `prowl run --bot`: the built program playing on its own, as a user starts it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/bot.h"
#include "app/json_reader.h"
#include "platform/input/script.h"

extern char** environ;

namespace prowl {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Bot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "prowl-bot-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    // The fixture's scenes beside a copy of the shipped prefabs: a scene's
    // prefabs are read from its project's own folder only, never through a
    // link out of it.
    const fs::path folder = dir / "project";
    fs::create_directories(folder);
    for (const char* file : {"project.yaml", "hunt.yaml", "pasture.yaml"})
      fs::copy_file(fs::path(PROWL_TEST_FIXTURES) / "bot" / file, folder / file);
    fs::copy(fs::path(PROWL_CONTENT_DIR) / "prefabs", folder / "prefabs", fs::copy_options::recursive);
    for (const char* shared : {"anim", "sounds"})
      fs::create_symlink(fs::path(PROWL_CONTENT_DIR) / shared, folder / shared);
    projectFile = (folder / "project.yaml").string();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // Runs the program in a process of its own, its data and cache folders
  // inside the temporary folder; the exit status, stderr in `err`.
  int run(const std::vector<std::string>& args, std::string& err) {
    std::vector<std::string> words{PROWL_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string_view v(*e);
      if (v.rfind("XDG_DATA_HOME=", 0) != 0 && v.rfind("XDG_CACHE_HOME=", 0) != 0) env.emplace_back(v);
    }
    env.push_back("XDG_DATA_HOME=" + (dir / "data").string());
    env.push_back("XDG_CACHE_HOME=" + (dir / "cache").string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string errFile = (dir / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << argv[0];
      return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    err = readFile(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  static const test::Json* find(const test::Json& list, const std::string& key, const std::string& value) {
    for (const test::Json& e : list.array())
      if (e[key].str() == value) return &e;
    return nullptr;
  }

  fs::path dir;
  std::string projectFile;
};

bool panelOpen(const test::Json& dump, const std::string& panel) {
  for (const test::Json& p : dump["sections"]["panels"].array())
    if (p["path"].str() == panel) return p["isOpen"].boolean();
  ADD_FAILURE() << "no panel " << panel;
  return false;
}

std::string label(const test::Json& dump, const std::string& path) {
  for (const test::Json& l : dump["sections"]["labels"].array())
    if (l["path"].str() == path) return l["text"].str();
  ADD_FAILURE() << "no label " << path;
  return "";
}

// The level scenes are made apart from the program; until mission 1 holds a
// player, there is no level to play.
bool realLevels() {
  return readFile(PROWL_CONTENT_DIR "/scenes/Level01.yaml").find("prefabs/Player.yaml") != std::string::npos;
}

// Thirsty at the start, the bot drinks at the free drinking place (the
// nearer one has a crocodile in it), passes the zebra mission 1 does not ask
// for, runs the stag down and stops at the level-cleared panel.
TEST_F(Bot, ClearsTheFixtureHuntDrinkingAwayFromTheCrocodile) {
  std::string err;
  const std::string dump = path("hunt.json"), record = path("hunt.run");
  ASSERT_EQ(run({"run", "--project", projectFile, "--scene", "Level01", "--bot", "--quiet", "--prefs",
                 path("prefs.sqlite"), "--dump", dump, "--record", record},
                err),
            0)
      << err;
  const test::Json j = test::JsonReader::parse(readFile(dump));
  EXPECT_EQ(j["scene"].str(), "Level01");
  EXPECT_TRUE(panelOpen(j, "Canvas/LevelClearedPanel"));
  EXPECT_EQ(j["prefs"]["levelscleared"].number(), 2);
  EXPECT_EQ(label(j, "Counters/Stag"), "1");
  EXPECT_EQ(label(j, "Counters/Zebra"), "0");

  const test::Json& bot = j["sections"]["bot"];
  EXPECT_EQ(bot["levelsCleared"].number(), 1);
  ASSERT_EQ(bot["levels"].array().size(), 1u);
  const test::Json& level = bot["levels"].array()[0];
  EXPECT_EQ(level["gameOvers"].number(), 0);
  // The water bar started at 0.24 and a level this long drains more than
  // that: only drinking kept every bar above 0.2, and one crocodile bite
  // would have cost more health than that.
  EXPECT_GT(level["lowestBar"].number(), 0.2);
  EXPECT_GT(level["gameTime"].number(), 0);
  // Stopped a second after the panel opened, well before the bot's own bound.
  EXPECT_LT(j["frames"].number(), 900 * 60);

  const std::string inputs = readFile(record);
  EXPECT_NE(inputs.find(" click Player/HUD/Buttons/Drink\n"), std::string::npos) << inputs;
  EXPECT_EQ(inputs.find(" call "), std::string::npos) << "the bot only presses buttons and moves the stick";
  // The free water is east: the stick's first turn is to the right.
  const std::size_t firstStick = inputs.find(" stick ");
  ASSERT_NE(firstStick, std::string::npos);
  EXPECT_NE(inputs[firstStick + 7], '-') << inputs.substr(firstStick, 30);
}

// Mission 34 caps the sheep at two: the bot never hunts one, though a sheep
// stands beside every animal it needs.
TEST_F(Bot, ClearsLevel34WithoutTouchingTheCappedSheep) {
  std::string err;
  const std::string dump = path("pasture.json");
  ASSERT_EQ(run({"run", "--project", projectFile, "--scene", "Level34", "--bot", "--quiet", "--prefs",
                 path("prefs.sqlite"), "--dump", dump},
                err),
            0)
      << err;
  const test::Json j = test::JsonReader::parse(readFile(dump));
  EXPECT_TRUE(panelOpen(j, "Canvas/LevelClearedPanel"));
  EXPECT_EQ(label(j, "Counters/Buffalo"), "2");
  EXPECT_EQ(label(j, "Counters/Cow"), "2");
  EXPECT_EQ(label(j, "Counters/Giraffe"), "1");
  EXPECT_EQ(label(j, "Counters/Sheep"), "0");
}

// The ground figures are sampled every frame for the dump alone: a run
// without one leaves them out of its summary and plays the same.
TEST_F(Bot, GroundFiguresAreSampledOnlyForADump) {
  std::string with, without;
  ASSERT_EQ(run({"run", "--project", projectFile, "--scene", "Level01", "--bot", "--quiet", "--prefs",
                 path("with.sqlite"), "--dump", path("with.json")},
                with),
            0)
      << with;
  ASSERT_EQ(run({"run", "--project", projectFile, "--scene", "Level01", "--bot", "--quiet", "--prefs",
                 path("without.sqlite")},
                without),
            0)
      << without;
  EXPECT_NE(with.find(" m over the ground"), std::string::npos) << with;
  EXPECT_EQ(without.find(" m over the ground"), std::string::npos) << without;
  const auto cleared = [](const std::string& out) {
    const std::size_t at = out.find("Level01: cleared in ");
    return at == std::string::npos ? std::string() : out.substr(at, out.find(',', at) - at);
  };
  EXPECT_FALSE(cleared(with).empty()) << with;
  EXPECT_EQ(cleared(without), cleared(with));
}

// A recorded bot run, played back by another process with the same store and
// for the same frames, ends in exactly the same dump.
TEST_F(Bot, RecordedRunReplaysToTheSameDump) {
  std::string err;
  const std::string first = path("bot.json"), record = path("bot.run");
  ASSERT_EQ(run({"run", "--project", projectFile, "--scene", "Level01", "--bot", "--quiet", "--prefs",
                 path("bot.sqlite"), "--dump", first, "--record", record},
                err),
            0)
      << err;
  const std::string botDump = readFile(first);
  const test::Json j = test::JsonReader::parse(botDump);
  ASSERT_EQ(j["sections"]["bot"]["levelsCleared"].number(), 1) << "a replay of a run that won proves more";
  const std::string frames = std::to_string(static_cast<long long>(j["frames"].number()));

  const std::string second = path("replay.json"), again = path("replay.run");
  ASSERT_EQ(run({"run", "--project", projectFile, "--scene", "Level01", "--input", record, "--frames", frames,
                 "--quiet", "--prefs", path("replay.sqlite"), "--dump", second, "--record", again},
                err),
            0)
      << err;
  EXPECT_EQ(readFile(second), botDump);
  // The replay's own recording is the same script again.
  EXPECT_EQ(readFile(again), readFile(record));
}

TEST_F(Bot, PlaysTheRealLevel01) {
  if (!realLevels()) GTEST_SKIP() << "content/scenes/Level01.yaml is still a shell";
  std::string err;
  const std::string dump = path("level01.json");
  ASSERT_EQ(
      run({"run", "--scene", "Level01", "--bot", "--quiet", "--prefs", path("prefs.sqlite"), "--dump", dump},
          err),
      0)
      << err;
  const test::Json j = test::JsonReader::parse(readFile(dump));
  EXPECT_TRUE(panelOpen(j, "Canvas/LevelClearedPanel")) << err;
  EXPECT_EQ(j["prefs"]["levelscleared"].number(), 2);
}

// Missions 1 and 5 cleared by a script a person could play: only stick
// moves and button clicks, none within 0.3 s of the one before (a stick
// setting is held that long, taps are that far apart), played through the
// shipped game as `prowl run --input` plays any script.
TEST_F(Bot, PersonPacedScriptsClearLevel01AndLevel05) {
  if (!realLevels()) GTEST_SKIP() << "the level scenes are still shells";
  for (const char* level : {"Level01", "Level05"}) {
    SCOPED_TRACE(level);
    std::string lower = level;
    lower[0] = 'l';
    const std::string script = PROWL_TEST_FIXTURES "/scripts/clear-" + lower + ".txt";
    std::vector<ScriptError> errors;
    const Script s = loadScript(script, errors);
    ASSERT_TRUE(errors.empty()) << errors[0].text();
    ASSERT_GT(s.commands.size(), 10u);
    double lastStick = -1, lastClick = -1;
    int clicks = 0;
    for (const ScriptCommand& c : s.commands) {
      SCOPED_TRACE(c.line);
      ASSERT_TRUE(c.kind == ScriptCommand::Kind::Stick || c.kind == ScriptCommand::Kind::Click)
          << "only the stick and the buttons";
      double& last = c.kind == ScriptCommand::Kind::Stick ? lastStick : lastClick;
      if (last >= 0) {
        EXPECT_GE(c.time - last, 0.3 - 1e-9) << "faster than a thumb";
      }
      last = c.time;
      if (c.kind == ScriptCommand::Kind::Click) {
        ++clicks;
        EXPECT_EQ(c.path.rfind("Player/HUD/", 0) == 0 || c.path.rfind("HouseAdvert/", 0) == 0, true)
            << c.path << ": a button on the screen";
      }
    }
    // At least a run, its stop and a strike (a strike now lands first time).
    EXPECT_GE(clicks, 3);

    std::string err;
    const std::string dump = path(lower + ".json");
    ASSERT_EQ(run({"run", "--scene", level, "--input", script, "--seconds", "90", "--quiet", "--prefs",
                   path(lower + ".sqlite"), "--dump", dump},
                  err),
              0)
        << err;
    const test::Json j = test::JsonReader::parse(readFile(dump));
    EXPECT_TRUE(panelOpen(j, "Canvas/LevelClearedPanel")) << err;
    const test::Json& played = j["sections"]["bot"];
    EXPECT_EQ(played["levelsCleared"].number(), 1);
    ASSERT_EQ(played["levels"].array().size(), 1u);
    EXPECT_EQ(played["levels"].array()[0]["gameOvers"].number(), 0);
  }
}

// The whole game from the splash: run alone with
// --gtest_filter=Campaign.ClearsAllFortyLevels.
class Campaign : public Bot {};

// The recording of the whole campaign, played back with an empty store,
// ends in the same dump.
TEST_F(Campaign, ClearsAllFortyLevels) {
  if (!realLevels()) GTEST_SKIP() << "the level scenes are still shells";
  std::string err;
  const std::string dump = path("campaign.json"), record = path("campaign.run");
  ASSERT_EQ(run({"run", "--bot", "--campaign", "--quiet", "--dump", dump, "--record", record}, err), 0)
      << err;
  const std::string botDump = readFile(dump);
  const test::Json j = test::JsonReader::parse(botDump);
  EXPECT_EQ(j["prefs"]["levelscleared"].number(), 41) << err;
  EXPECT_EQ(j["scene"].str(), "Menu");
  EXPECT_EQ(j["sections"]["bot"]["levelsCleared"].number(), 40) << err;
  // Sampled every frame, each after its physics steps, on every level: the
  // predator's paws and the living animals' feet keep to the terrain under
  // them, the predator leans only as the hills do, and nobody leaves the map.
  for (const test::Json& level : j["sections"]["bot"]["levels"].array()) {
    SCOPED_TRACE(level["scene"].str());
    const test::Json& g = level["ground"];
    EXPECT_GE(g["playerLow"].number(), -0.3);
    EXPECT_LE(g["playerHigh"].number(), 0.5);
    EXPECT_GE(g["animalLow"].number(), -0.3);
    EXPECT_LE(g["animalHigh"].number(), 0.5);
    // The hills are long and low: a body leaning further has met something
    // other than the ground's surface.
    EXPECT_LE(g["playerLean"].number(), 20);
    EXPECT_EQ(g["offMapFrames"].number(), 0) << g["offMapFirst"].str();
  }

  const std::string frames = std::to_string(static_cast<long long>(j["frames"].number()));
  const std::string replay = path("replay.json");
  ASSERT_EQ(run({"run", "--input", record, "--frames", frames, "--quiet", "--prefs", path("replay.sqlite"),
                 "--dump", replay},
                err),
            0)
      << err;
  EXPECT_EQ(readFile(replay), botDump);
}

// Every kind of command a recording can hold reads back as the same command.
TEST(Recording, EveryCommandLineParsesBackToItself) {
  const std::string text =
      "0.1 key down escape\n0.2 key up 27\n0.25 key tap l\n0.3 stick -0.37 1\n"
      "0.4 click \"Canvas/A B/C\"\n0.5 call Flow/Manager GameManager.gamepause\n"
      "0.6 call X Y.z 3\n0.7 call X Y.z 2.5\n0.8 call X Y.z true\n"
      "0.9 call X Y.z \"say \\\"hi\\\"\"\n1 call X Y.z @\"Canvas/A B\"\n";
  std::vector<ScriptError> errors;
  const Script first = parseScript(text, "first", errors);
  ASSERT_TRUE(errors.empty()) << errors.front().text();
  std::string again;
  for (const ScriptCommand& c : first.commands) again += app::scriptLine(c) + "\n";
  const Script second = parseScript(again, "second", errors);
  ASSERT_TRUE(errors.empty()) << errors.front().text() << "\n" << again;
  ASSERT_EQ(second.commands.size(), first.commands.size());
  for (std::size_t i = 0; i < first.commands.size(); ++i) {
    const ScriptCommand &a = first.commands[i], &b = second.commands[i];
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.horizontal, b.horizontal);
    EXPECT_EQ(a.vertical, b.vertical);
    EXPECT_EQ(a.path, b.path);
    EXPECT_EQ(a.className, b.className);
    EXPECT_EQ(a.method, b.method);
    EXPECT_EQ(a.argument.kind, b.argument.kind);
    EXPECT_EQ(a.argument.boolean, b.argument.boolean);
    EXPECT_EQ(a.argument.number, b.argument.number);
    EXPECT_EQ(a.argument.integral, b.argument.integral);
    EXPECT_EQ(a.argument.text, b.argument.text);
  }
}

}  // namespace
}  // namespace prowl
