// The built `prowl` program, run as a user runs it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/json_reader.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "support/run_binary.h"

namespace prowl {
namespace {

namespace fs = std::filesystem;

// The fixture paths are joined by pasting adjacent string literals, so PROWL_TEST_FIXTURES must
// expand to a quoted literal. kProject is built from kFixtures and must stay below it: objects at
// this scope are initialised in order of definition.
const std::string kFixtures = PROWL_TEST_FIXTURES "/app";
const std::string kProject = kFixtures + "/project.yaml";

using test::readWholeFile;
using Result = test::BinaryResult;

// Gives each test a folder of its own that is removed afterwards, so scripts, dumps and preference
// files can reuse the same plain names from test to test.
class ProwlBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string. The
    // folder is taken over only once the call has succeeded.
    std::string pattern = (fs::temp_directory_path() / "prowl-app-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // The overload with an error code keeps a failed removal from throwing out of the clean-up.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // Runs the program with `args` (no shell), its data folder inside the
  // temporary folder so no run can touch a real preference store.
  Result run(const std::vector<std::string>& args) { return test::runProwl(args, dir); }

  // Puts a file into the test's folder and returns its path, ready to be passed as an argument.
  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the program is started; binary mode keeps the bytes as given.
  std::string write(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }

  fs::path dir;
};

// One run checked from several sides: the dump's clocks and settings, the log in order, and the
// preference file it leaves behind.
TEST_F(ProwlBinary, RunPlaysScriptSwitchesSceneAndDumpsTheEndState) {
  const std::string prefs = (dir / "prefs.sqlite").string();
  {
    Log::setEcho(false);
    PreferenceStore seed(prefs);
    // With 4 stored, this run's ring is the fifth. The 5 in the log line, the dump and the file
    // can come about only if the old value was read and the new one written. The block closes this
    // store before the program opens the same file.
    seed.set("fixture.rings", 4);
    // A key the run has no reason to change: it must come through as 7.
    seed.set("volume", 7);
  }
  // Once C++ has taken its own escapes away, the file still holds \"there\" with backslashes, so
  // the script reader has to undo that second layer to give the log line Bell says: hello "there".
  const std::string script = write("fixture.run",
                                   "# a greeting, then the next scene\n"
                                   "0.5 call Bell Alarm.say \"hello \\\"there\\\"\"\n"
                                   "1 call Door Doorway.load \"Switch\"\n");
  const std::string dump = (dir / "out.json").string();
  const Result r = run({"run", "--project", kProject, "--seconds", "2", "--prefs", prefs, "--input", script,
                        "--dump", dump, "--quiet"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "") << "--quiet";

  const test::Json j = test::JsonReader::parse(readWholeFile(dump));
  EXPECT_EQ(j["scene"].str(), "Switch");
  EXPECT_EQ(j["buildIndex"].number(), 1);
  // Two seconds at the default 60 frames a second make 120 frames.
  EXPECT_EQ(j["frames"].number(), 120);
  EXPECT_EQ(j["fps"].number(), 60);
  EXPECT_FALSE(j["quitRequested"].boolean());
  // A sixtieth of a second has no exact binary value, so the clocks are compared within a
  // tolerance.
  EXPECT_NEAR(j["gameTime"].number(), 2.0, 1e-9);
  EXPECT_NEAR(j["unscaledTime"].number(), 2.0, 1e-9);
  EXPECT_EQ(j["timeScale"].number(), 1);
  EXPECT_EQ(j["masterVolume"].number(), 1);
  EXPECT_EQ(j["quality"]["name"].str(), "High");
  EXPECT_TRUE(j["pointer"]["visible"].boolean());
  EXPECT_FALSE(j["pointer"]["locked"].boolean());
  EXPECT_EQ(j["state"]["Alarm.rings"].number(), 2);
  // The fixture has no labels or markers, and the run showed no advert.
  EXPECT_TRUE(j["sections"]["labels"].array().empty());
  EXPECT_TRUE(j["sections"]["minimap"].array().empty());
  EXPECT_EQ(j["sections"]["adverts"]["shown"].number(), 0);
  ASSERT_EQ(j["prefs"].object().size(), 2u);
  EXPECT_EQ(j["prefs"]["fixture.rings"].number(), 5);
  EXPECT_EQ(j["prefs"]["volume"].number(), 7);

  // The story in order: a delayed call, script calls (applied before their
  // frame's routines), a routine, the async load and the new scene's start;
  // the old scene's routine ends with its scene.
  const std::vector<std::string> story{
      "fixture alarm (Bell, ring 5 across runs)",  "Bell says: hello \"there\"",
      "heartbeat 1 at 0.52 s: Spinner heading 31", "doorway on Door opens to Switch",
      "heartbeat 2 at 1.02 s: Spinner heading 61", "arrived (Greeter)",
  };
  std::vector<std::string> lines;
  // A warning or an error fails here with its own text, before the order is looked at.
  for (const test::Json& l : j["log"].array()) {
    EXPECT_EQ(l["level"].str(), "info") << l["text"].str();
    lines.push_back(l["text"].str());
  }
  // The whole list is compared, so an extra line fails as surely as a missing one. Beats come half
  // a second apart: a third, due near 1.52 s, would show that the old scene's routine outlived it.
  EXPECT_EQ(lines, story);

  Log::setEcho(false);
  // Read back from the file by this process, independently of what the dump claims.
  EXPECT_EQ(PreferenceStore(prefs).get("fixture.rings"), 5) << "the run's set must reach the file";
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "left behind: " << e.path();
}

// The shipped game, clicked through as a player would: splash, menu, level
// select, mission 1, pause, back to the main menu.
TEST_F(ProwlBinary, AScriptClicksFromTheSplashIntoMissionOneAndBack) {
  const std::string prefs = (dir / "prefs.sqlite").string();
  const std::string dump = (dir / "out.json").string();
  // Without --project the program plays its default project. Adverts are switched off so that none
  // can come between the scripted clicks.
  const Result r =
      run({"run", "--seconds", "15", "--prefs", prefs, "--adverts", "never", "--input",
           PROWL_TEST_FIXTURES "/scripts/menu_to_level01_and_back.txt", "--dump", dump, "--quiet"});
  ASSERT_EQ(r.exit, 0) << r.err;
  const test::Json j = test::JsonReader::parse(readWholeFile(dump));
  EXPECT_EQ(j["scene"].str(), "Menu");
  EXPECT_EQ(j["buildIndex"].number(), 1);
  // Only a level's flow manager stores "Pause", so mission 1 was reached and paused.
  EXPECT_EQ(j["prefs"]["Pause"].number(), 1);
  EXPECT_EQ(j["prefs"]["MissionSelected"].number(), 1);
  EXPECT_EQ(j["prefs"]["levelscleared"].number(), 1);
  // The stored "Pause" stays at 1 while the live flag must be down again: the first records that
  // the pause happened, the second that it ended.
  EXPECT_FALSE(j["state"]["GameManager.GamePaused"].boolean());
  std::vector<std::string> lines;
  for (const test::Json& l : j["log"].array()) {
    EXPECT_EQ(l["level"].str(), "info") << l["text"].str();
    lines.push_back(l["text"].str());
  }
  EXPECT_EQ(lines, std::vector<std::string>{"Pause"});
}

// Every scene and prefab the game ships, and the project file, check clean.
TEST_F(ProwlBinary, ValidateAcceptsEveryShippedSceneAndPrefab) {
  std::vector<std::string> args{"validate", PROWL_CONTENT_DIR "/project.yaml"};
  // The folder is made a std::string first because a literal and a char pointer cannot be added.
  // The search goes into subfolders too.
  for (const char* folder : {"/scenes", "/prefabs"})
    for (const auto& e : fs::recursive_directory_iterator(PROWL_CONTENT_DIR + std::string(folder)))
      if (e.path().extension() == ".yaml") args.push_back(e.path().string());
  // Guards against a search that finds next to nothing and then passes. The list also holds the
  // command and the project file, so more than 45 entries means at least 44 scenes and prefabs.
  ASSERT_GT(args.size(), 45u) << "splash, menu, forty levels and their prefabs";
  const Result r = run(args);
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// The end state's hash: equal for equal runs in separate processes, and
// different when the run differs.
TEST_F(ProwlBinary, HashIsTheSameForTheSameRunAndChangesWithIt) {
  const std::string script = PROWL_TEST_FIXTURES "/scripts/menu_to_level01_and_back.txt";
  // Each run gets a fresh preference file, or the second would start from what the first had
  // stored and could differ for that reason alone. The checks inside are EXPECTs because an ASSERT
  // returns without a value, which a lambda returning a string does not allow.
  auto hashOf = [&](const char* seconds, const char* prefsName) {
    const Result r = run({"run", "--seconds", seconds, "--prefs", (dir / prefsName).string(), "--adverts",
                          "never", "--input", script, "--hash", "--quiet"});
    EXPECT_EQ(r.exit, 0) << r.err;
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the output begins with the prefix.
    EXPECT_EQ(r.out.rfind("state hash: ", 0), 0u) << r.out;
    return r.out;
  };
  const std::string first = hashOf("12", "a.sqlite");
  EXPECT_EQ(hashOf("12", "b.sqlite"), first);
  // Half a second less is 30 frames fewer, which the hash must show.
  EXPECT_NE(hashOf("11.5", "c.sqlite"), first);
}

TEST_F(ProwlBinary, RunEndsAfterTheFrameInWhichTheGameQuits) {
  // At 60 frames a second, 0.1 s falls on frame index 6. Indices 0 to 6 make 7 frames, so a run
  // that ignored the request would go on to 50 and fail the count below.
  const std::string script = write("quit.run", "0.1 call Door Doorway.quit\n");
  const std::string dump = (dir / "quit.json").string();
  const Result r = run({"run", "--project", kProject, "--frames", "50", "--prefs",
                        (dir / "p.sqlite").string(), "--input", script, "--dump", dump, "--quiet"});
  ASSERT_EQ(r.exit, 0) << r.err;
  const test::Json j = test::JsonReader::parse(readWholeFile(dump));
  EXPECT_TRUE(j["quitRequested"].boolean());
  // Applied before frame index 6, which still runs.
  EXPECT_EQ(j["frames"].number(), 7);
  EXPECT_NEAR(j["unscaledTime"].number(), 7 / 60.0, 1e-9);
}

TEST_F(ProwlBinary, BadInputStopsTheRunBeforeItStarts) {
  const std::string prefs = (dir / "prefs.sqlite").string();
  // The first line is valid and the next two are not. Both must be reported with their own line
  // numbers, so reading may not stop at the first error.
  const std::string badScript = write("bad.run", "0 key down a\n1 key down nokey\n2 jump\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> fragments;
  };
  // The early cases fail on the command line itself, the last four only when the scene or the
  // script is looked up. Those four name the preference file whose absence is checked at the end.
  const Case cases[] = {
      {{"run", "--bogus"}, {"unknown option --bogus"}},
      {{"run", "extra"}, {"unexpected argument extra"}},
      {{"run", "--fps", "abc"},
       {"--fps needs a number of frames per second above 0 and at most 10000, got \"abc\""}},
      {{"run", "--fps=0"}, {"--fps needs a number of frames per second above 0"}},
      {{"run", "--seconds", "2s"}, {"--seconds needs a number"}},
      {{"run", "--frames", "-3"}, {"--frames needs a whole number"}},
      {{"run", "--seconds", "1", "--frames", "3"}, {"cannot be used together"}},
      {{"run", "--dump"}, {"--dump needs a value"}},
      {{"run", "--quiet=yes"}, {"--quiet takes no value"}},
      {{"launch"}, {"unknown command \"launch\""}},
      {{"run", "--project", kProject, "--prefs", prefs, "--scene", "Nowhere"}, {"no scene \"Nowhere\""}},
      {{"run", "--project", kProject, "--prefs", prefs, "--scene", "7"}, {"no scene at build index 7"}},
      {{"run", "--project", kProject, "--prefs", prefs, "--input", badScript},
       {badScript + ":2: unknown key \"nokey\"", badScript + ":3: unknown command \"jump\"", "2 errors"}},
      {{"run", "--project", kProject, "--prefs", prefs, "--scene", "Broken"},
       {"broken.yaml:5:", "broken.yaml:9:", "broken.yaml:10:", "scene \"Broken\" has 3 errors"}},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args);
    // Exit code 2 stands for a run refused before it began; the last argument tells which case
    // failed.
    EXPECT_EQ(r.exit, 2) << c.args.back() << "\n" << r.err;
    for (const std::string& f : c.fragments)
      EXPECT_NE(r.err.find(f), std::string::npos) << f << "\n" << r.err;
  }
  EXPECT_FALSE(fs::exists(prefs)) << "no run may start";
}

TEST_F(ProwlBinary, ValidateReportsEveryFault) {
  // A misspelt key: the report must give its place, 1:1, and mention the proper name, buildOrder.
  const std::string badProject = write("project.yaml", "buildOrdr: []\n");
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::vector<std::string> fragments;  // in stdout and stderr together
  };
  // Exit 0 means all files passed, 1 that faults were found, 2 that the command line was unusable.
  // A project given as a plain argument counts as a file (one project and two scenes make "3 files
  // OK"), while one given with --project does not ("1 of 2 files"). With a faulty project its
  // scene is reported as unchecked, not passed over in silence.
  const Case cases[] = {
      {{"validate", kProject, kFixtures + "/clockwork.yaml", kFixtures + "/switch.yaml"}, 0, {"3 files OK"}},
      {{"validate", "--project", kProject, kFixtures + "/clockwork.yaml", kFixtures + "/broken.yaml"},
       1,
       {"broken.yaml:5:15: \"type\": unknown component class \"Turntabel\"",
        "broken.yaml:9:19: field \"interval\" of Heartbeat: expected a number",
        "broken.yaml:10:16: field \"watch\" of Heartbeat: no object \"Nobody\"", "3 faults in 1 of 2 files"}},
      {{"validate", badProject, kFixtures + "/clockwork.yaml"},
       1,
       {"project.yaml:1:1: ", "buildOrder", "1 scene file was not checked"}},
      {{"validate", PROWL_CONTENT_DIR "/scenes/Demo.yaml"}, 0, {"1 file OK"}},
      {{"validate"}, 2, {"no files given"}},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.exit, c.exit) << r.out << r.err;
    for (const std::string& f : c.fragments)
      EXPECT_NE((r.out + r.err).find(f), std::string::npos) << f << "\n" << r.out << r.err;
  }
}

TEST_F(ProwlBinary, HelpDocumentsEveryOption) {
  const Result top = run({"--help"});
  EXPECT_EQ(top.exit, 0);
  for (const char* command : {"run", "validate"}) EXPECT_NE(top.out.find(command), std::string::npos);
  const Result help = run({"run", "--help"});
  EXPECT_EQ(help.exit, 0);
  // Script commands stand in the list beside the options, since the help must explain the input
  // format as well.
  for (const char* option : {"--scene", "--seconds", "--frames", "--fps", "--prefs", "--project", "--input",
                             "--dump", "--quiet", "key down", "stick", "click", "call"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  // The default path must lie in the test's folder, which also proves that runs without --prefs
  // keep away from the user's own store.
  EXPECT_NE(help.out.find((dir / "data" / "prowl" / "prefs.sqlite").string()), std::string::npos)
      << "the default preference file is shown\n"
      << help.out;
}

TEST_F(ProwlBinary, VersionIsTheProjectsAndTheChangeLogsNewest) {
  const std::string expected = std::string("prowl ") + PROWL_PROJECT_VERSION + "\n";
  for (const char* word : {"--version", "version"}) {
    SCOPED_TRACE(word);
    const Result r = run({word});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
  }
  // The change log's first entry is the version being made, so a release
  // never ships with its changes untold.
  const std::string log = readWholeFile(PROWL_SOURCE_DIR "/CHANGELOG.md");
  // The newline and the space tie the match to a second-level heading at the start of a line; a
  // "###" heading does not fit.
  const std::size_t entry = log.find("\n## ");
  ASSERT_NE(entry, std::string::npos) << "no entry in CHANGELOG.md";
  // Skipping the four characters of "\n## " and stopping at the next space leaves the bare
  // version: "## 1.2 - notes" gives "1.2".
  EXPECT_EQ(log.substr(entry + 4, log.find(' ', entry + 4) - entry - 4), PROWL_PROJECT_VERSION);
  // What the package says of itself to software centres and to man.
  const std::string release = std::string("<release version=\"") + PROWL_PROJECT_VERSION + "\"";
  EXPECT_NE(readWholeFile(PROWL_SOURCE_DIR "/packaging/org.prowl_game.Prowl.metainfo.xml").find(release),
            std::string::npos)
      << release;
  // The closing quote in the text searched for keeps a longer version from matching, as 1.2 would
  // otherwise be found in 1.2.3.
  const std::string manual = readWholeFile(PROWL_SOURCE_DIR "/packaging/prowl.6");
  EXPECT_NE(manual.find(std::string("\"prowl ") + PROWL_PROJECT_VERSION + "\""), std::string::npos);
}

TEST_F(ProwlBinary, HelpForACommandIsThatCommandsHelp) {
  const Result general = run({"--help"});
  ASSERT_EQ(general.exit, 0);
  for (const char* command : {"run", "play", "validate", "soak"}) {
    SCOPED_TRACE(command);
    const Result asked = run({"help", command});
    const Result own = run({command, "--help"});
    EXPECT_EQ(asked.exit, 0) << asked.err;
    EXPECT_EQ(asked.out, own.out);
    // Rules out both forms falling back to the general help, which would make them equal as well.
    EXPECT_NE(asked.out, general.out);
    EXPECT_NE(asked.out.find(std::string("usage: prowl ") + command), std::string::npos) << asked.out;
  }
  EXPECT_EQ(run({"help"}).out, general.out);
  EXPECT_NE(run({"help", "version"}).out.find("usage: prowl version"), std::string::npos);
  // A wrong name leaves stdout empty and puts its message on stderr, so nothing reading the output
  // takes the complaint for help.
  const Result unknown = run({"help", "hunt"});
  EXPECT_EQ(unknown.exit, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "prowl help: no command \"hunt\" (try: prowl --help)\n");
}

// Compares two lists kept in different places, the program's help and the completion script, so an
// option added to one and forgotten in the other fails.
TEST_F(ProwlBinary, BashCompletionOffersEveryOptionEachCommandTakes) {
  const std::string completion = readWholeFile(PROWL_SOURCE_DIR "/packaging/prowl.bash");
  for (const char* command : {"play", "run", "soak", "validate"}) {
    SCOPED_TRACE(command);
    // The options its help lists, one a line, two spaces in ("-h, --help" too).
    std::set<std::string> told;
    std::istringstream help(run({command, "--help"}).out);
    for (std::string line; std::getline(help, line);) {
      std::smatch m;
      // Only the long name is captured, up to the first character that is neither a lower-case
      // letter nor a hyphen, so a value shown after the option is left out.
      if (std::regex_search(line, m, std::regex("^  (?:-h, )?(--[a-z-]+)"))) told.insert(m[1]);
    }
    // Finding --help alone, or nothing, would mean the help's layout no longer fits the pattern.
    ASSERT_GT(told.size(), 1u);
    std::smatch m;
    // Finds the command's branch in the shell script, then the first options="..." within it. The
    // lookahead refuses to step over ";;", which ends a branch, so a command without such a line
    // cannot borrow the next one's. [\s\S] is used because a dot does not match a line break. The
    // match points into the completion text, which therefore has to be a named string that
    // outlives it.
    ASSERT_TRUE(std::regex_search(
        completion, m,
        std::regex(std::string("\n *") + command + "\\)(?:(?!;;)[\\s\\S])*?options=\"([^\"]*)\"")))
        << "no options line for " << command;
    std::set<std::string> offered;
    std::istringstream words(m[1].str());
    for (std::string w; words >> w;) offered.insert(w);
    // As sets, the two must agree both ways: an option missing from the completion fails, and so
    // does one the help does not list. Order and repeats do not matter.
    EXPECT_EQ(offered, told);
  }
}

}  // namespace
}  // namespace prowl
