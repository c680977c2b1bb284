/*
 * Tests timed input scripts in two stages: parsing text into commands or line-numbered errors,
 * then playing those commands against a live engine. The parser tests look at the returned script
 * and error list directly. The playback tests build a small scene of clickable and callable
 * components, apply the script before each 60 fps frame, and read back input state, recorded
 * clicks and calls, and the log. The log and class registry are reached through static functions,
 * so the fixture sets them up before a script runs.
 */
#include "platform/input/script.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/clickable.h"

namespace prowl {
namespace {

// Clickable target that remembers when it was clicked. With accepts off it returns false and
// records nothing, which playback reports as "refused the click".
class ScriptButton : public Component, public Clickable {
 public:
  bool accepts = true;
  std::vector<std::uint64_t> clickedInFrame;
  bool click() override {
    if (!accepts) return false;
    // The script is applied before engine.frame(), so this counts the frames already finished: a
    // click at 0.05 s lands after frames 0, 1 and 2 and stores 3.
    clickedInFrame.push_back(engine().clock().frameCount());
    return true;
  }
};

// Call target with one method per argument kind: none, int, float, string, bool, object reference
// and component reference. Each call leaves one line of text, so a single vector comparison checks
// the order, the converted values and the absence of extra calls.
class ScriptRecorder : public Component {
 public:
  std::vector<std::string> calls;
  void ping() { calls.push_back("ping"); }
  void count(int n) { calls.push_back("count " + std::to_string(n)); }
  // std::to_string prints six decimals, so the script's integral 2 is recorded as "scale
  // 2.000000".
  void scale(float f) { calls.push_back("scale " + std::to_string(f)); }
  void name(const std::string& s) { calls.push_back("name " + s); }
  void flag(bool b) { calls.push_back(b ? "flag true" : "flag false"); }
  // An empty reference is recorded as "unset" instead of being dereferenced, so an unresolved path
  // would show up as a mismatch in the call list.
  void aim(Ref<SceneObject> o) { calls.push_back("aim " + (o ? o->path() : std::string("unset"))); }
  void press(Ref<ScriptButton> b) {
    calls.push_back("press " + (b ? b->object().path() : std::string("unset")));
  }

  // Scripts name methods by these strings, so a call such as ScriptRecorder.missing has nothing
  // here to match.
  static void describe(ClassBuilder<ScriptRecorder>& c) {
    c.method("ping", &ScriptRecorder::ping)
        .method("count", &ScriptRecorder::count)
        .method("scale", &ScriptRecorder::scale)
        .method("name", &ScriptRecorder::name)
        .method("flag", &ScriptRecorder::flag)
        .method("aim", &ScriptRecorder::aim)
        .method("press", &ScriptRecorder::press);
  }
};

// Parses text that should be valid and turns each parse error into a test failure. ADD_FAILURE is
// used because the ASSERT macros need a function returning void; the script is returned even after
// a failure.
Script parseOk(const std::string& text) {
  std::vector<ScriptError> errors;
  Script s = parseScript(text, "t.run", errors);
  for (const ScriptError& e : errors) ADD_FAILURE() << e.text();
  return s;
}

TEST(RunScript, ParseErrorsNameFileLineAndFault) {
  struct Case {
    const char* text;
    int line;
    const char* fragment;
  };
  const Case cases[] = {
      {"0.5 key down nokey", 1, "unknown key \"nokey\""},
      {"\n# note\nsoon key down a", 3, "start with a time"},
      {"-1 key down a", 1, "start with a time"},
      {"1e400 key down a", 1, "start with a time"},
      {"1 key press a", 1, "unknown key action"},
      {"1 key down", 1, "expected: key"},
      {"1 stick 2 0", 1, "from -1 to 1"},
      {"1 stick 0", 1, "expected: stick"},
      {"1 look 1.5 0", 1, "from -1 to 1"},
      {"1 look 0.2", 1, "expected: look"},
      {"1 jump", 1, "unknown command \"jump\""},
      {"1", 1, "expected a command"},
      {"1 click", 1, "expected: click PATH"},
      {"1 click \"A/B", 1, "quote is not closed"},
      {"1 click A\"B", 1, "quote inside a word"},
      {"1 call A/B NoDot", 1, "CLASS.METHOD"},
      {"1 call A/B .m", 1, "CLASS.METHOD"},
      {"1 call A/B C.m 1 2", 1, "expected: call"},
      {"1 call A/B C.m maybe", 1, "bad argument \"maybe\""},
      {"1 call A/B C.m @", 1, "path after @"},
      {"0 key down a\n1 call A C.m \"x\\q\"", 2, "backslash"},
      // A picture's name becomes a file in the capture folder: no folders,
      // no climbing out, no hidden files, nothing empty.
      {"1 capture", 1, "expected: capture NAME"},
      {"1 capture ../up", 1, "expected: capture NAME"},
      {"1 capture a/b", 1, "expected: capture NAME"},
      {"1 capture .hidden", 1, "expected: capture NAME"},
      {"1 capture \"two words\"", 1, "expected: capture NAME"},
      {"1 capture a b", 1, "expected: capture NAME"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptError> errors;
    parseScript(c.text, "dir/t.run", errors);
    // Must stop the test on a mismatch, since the checks below index errors[0].
    ASSERT_EQ(errors.size(), 1u) << c.text;
    EXPECT_EQ(errors[0].line, c.line) << c.text;
    EXPECT_NE(errors[0].message.find(c.fragment), std::string::npos) << c.text << " -> " << errors[0].message;
    // rfind with position 0 can match only at the start, so this demands that the text begins with
    // file and line, for example "dir/t.run:3: ".
    EXPECT_EQ(errors[0].text().rfind("dir/t.run:" + std::to_string(c.line) + ": ", 0), 0u)
        << errors[0].text();
  }

  // Every bad line is reported, not only the first.
  std::vector<ScriptError> errors;
  parseScript("0 key down a\n0 hop\n\n1 key down ?\n2 key up a # fine\n", "t.run", errors);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].line, 2);
  EXPECT_EQ(errors[1].line, 4);
}

TEST(RunScript, ParsesWordsQuotesAndTimeOrder) {
  const Script s = parseOk(
      "2 call \"My Canvas/Menu\" Panels.open @\"My Canvas/Menu/Sub Menu\"  # open it\n"
      "  1.5\tkey tap L\n"
      "1.5 call A B.c \"say \\\"hi\\\" \\\\ # not a comment\"\n"
      "0.25 stick -1 0.5\n"
      "1.5 call A B.c 7\n"
      "1.5 call A B.c -0.5\n"
      "3 look 0.25 -0.1\n");
  ASSERT_EQ(s.commands.size(), 7u);
  EXPECT_EQ(s.commands[6].kind, ScriptCommand::Kind::Look);
  EXPECT_FLOAT_EQ(s.commands[6].horizontal, 0.25f);
  EXPECT_FLOAT_EQ(s.commands[6].vertical, -0.1f);
  const auto& c = s.commands;
  EXPECT_EQ(c[0].kind, ScriptCommand::Kind::Stick);
  EXPECT_EQ(c[0].horizontal, -1.0f);
  EXPECT_EQ(c[0].vertical, 0.5f);
  // Same time: file order.
  EXPECT_EQ(c[1].kind, ScriptCommand::Kind::KeyTap);
  // The script says L; key names are folded to lower case.
  EXPECT_EQ(c[1].key, 'l');
  EXPECT_EQ(c[2].argument.kind, ScriptArgument::Kind::String);
  // Inside quotes, a backslash escapes a quote or another backslash, and # is plain text instead
  // of starting a comment.
  EXPECT_EQ(c[2].argument.text, "say \"hi\" \\ # not a comment");
  EXPECT_EQ(c[3].argument.kind, ScriptArgument::Kind::Number);
  // 7 is marked integral and -0.5 is not; playback relies on such a difference when it accepts 3
  // for an int parameter but refuses 1.5.
  EXPECT_TRUE(c[3].argument.integral);
  EXPECT_FALSE(c[4].argument.integral);
  EXPECT_EQ(c[4].argument.number, -0.5);
  EXPECT_EQ(c[5].line, 1);
  EXPECT_EQ(c[5].path, "My Canvas/Menu");
  EXPECT_EQ(c[5].className, "Panels");
  EXPECT_EQ(c[5].method, "open");
  EXPECT_EQ(c[5].argument.kind, ScriptArgument::Kind::Ref);
  EXPECT_EQ(c[5].argument.text, "My Canvas/Menu/Sub Menu");
}

class RunScriptPlay : public ::testing::Test {
 protected:
  // Builds the scene before activation, because ownership moves to the engine at the end; the raw
  // pointers are taken while the local scene can still be used. Clearing the log keeps lines from
  // an earlier test out of the fault checks.
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    ClassRegistry::add<ScriptButton>("ScriptButton");
    ClassRegistry::add<ScriptRecorder>("ScriptRecorder");
    auto scene = std::make_unique<Scene>("Play", 0);
    SceneObject& canvas = scene->create("Canvas");
    button = &scene->create("Button", &canvas).add<ScriptButton>();
    locked = &scene->create("Locked", &canvas).add<ScriptButton>();
    locked->accepts = false;
    SceneObject& hidden = scene->create("Hidden", &canvas);
    hiddenButton = &hidden.add<ScriptButton>();
    hidden.setActive(false);
    // Has no component added, so it can be aimed at as an object but can be neither clicked nor
    // passed as a ScriptButton.
    scene->create("Plain", &canvas);
    recorder = &scene->create("Target").add<ScriptRecorder>();
    engine.activate(std::move(scene));
  }

  // Runs frames at 60 fps, the script applied before each, as `prowl run` does.
  void play(ScriptPlayer& player, int frames, const std::function<void(int)>& afterApply = {}) {
    for (int i = 0; i < frames; ++i) {
      // Time is computed from the index, not summed, so 3 / 60.0 equals the literal 0.05 exactly
      // and the command falls in frame 3 without rounding drift.
      player.apply(engine, i / 60.0);
      if (afterApply) afterApply(i);
      engine.frame(1.0 / 60);
    }
  }

  Engine engine;
  ScriptButton* button = nullptr;
  ScriptButton* locked = nullptr;
  ScriptButton* hiddenButton = nullptr;
  ScriptRecorder* recorder = nullptr;
};

TEST_F(RunScriptPlay, KeysAndStickApplyAtTheFrameTheirTimeReaches) {
  ScriptPlayer player(
      parseOk("0 key tap space\n"
              "0.05 key down a\n"
              "0.05 look 0.1 0\n"
              "0.1 key up a\n"
              "0.1 stick 0.5 -1\n"));
  std::vector<std::string> seen;
  // The callback samples input after the script is applied and before the engine runs the frame.
  // The tap shows as pressed and held in frame 0 and is gone by frame 1; key a is held from frame
  // 3 (0.05 s) until its release in frame 6 (0.1 s), when the stick takes over and stays.
  play(player, 8, [&](int i) {
    const Input& in = engine.input();
    seen.push_back(std::to_string(i) + ":" + (in.keyDown(key::Space) ? "D" : "") +
                   (in.key(key::Space) ? "H" : "") + (in.key('a') ? "a" : "") +
                   (in.joystick().vertical() < 0 ? "v" : "") + (in.lookDragX() > 0 ? "l" : ""));
  });
  // A look drags in its own frame only.
  const std::vector<std::string> expected{"0:DH", "1:", "2:", "3:al", "4:a", "5:a", "6:v", "7:v"};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(engine.input().joystick().horizontal(), 0.5f);
  EXPECT_TRUE(player.finished());
}

TEST_F(RunScriptPlay, ClicksAndCallsReachTheirTargetsAndFaultsAreLogged) {
  ScriptPlayer player(
      parseOk("0.05 click Canvas/Button\n"
              "0.1 call Target ScriptRecorder.ping\n"
              "0.1 call Target ScriptRecorder.count 3\n"
              "0.1 call Target ScriptRecorder.scale 2\n"
              "0.1 call Target ScriptRecorder.name \"two words\"\n"
              "0.1 call Target ScriptRecorder.flag false\n"
              "0.1 call Target ScriptRecorder.aim @Canvas/Plain\n"
              "0.1 call Target ScriptRecorder.press @Canvas/Button\n"
              "# a call without its argument is refused when the script is read\n"
              // Faults from here on: each is logged and the script goes on.
              "0.2 click Canvas/Locked\n"
              "0.2 click Canvas/Hidden\n"
              "0.2 click Canvas/Plain\n"
              "0.2 click Nowhere\n"
              "0.2 call Target ScriptRecorder.count \"x\"\n"
              "0.2 call Target ScriptRecorder.count 1.5\n"
              "0.2 call Target ScriptRecorder.press @Canvas/Plain\n"
              "0.2 call Target ScriptRecorder.missing\n"
              "0.2 call Target Other.ping\n"
              "0.3 click Canvas/Button\n"));
  // Twenty frames reach 19/60 s, just past the last command at 0.3 s, which runs in frame 18 and
  // shows that the faults at 0.2 s did not stop the script.
  play(player, 20);

  EXPECT_EQ(button->clickedInFrame, (std::vector<std::uint64_t>{3, 18}));
  EXPECT_TRUE(hiddenButton->clickedInFrame.empty());
  const std::vector<std::string> calls{
      "ping",       "count 3",          "scale 2.000000",     "name two words",
      "flag false", "aim Canvas/Plain", "press Canvas/Button"};
  // Exact equality also proves that the refused calls at 0.2 s never reached the recorder.
  EXPECT_EQ(recorder->calls, calls);

  const char* faults[] = {
      "script t.run:10: click: \"Canvas/Locked\" refused the click",
      "script t.run:11: click: \"Canvas/Hidden\" is inactive",
      "script t.run:12: click: \"Canvas/Plain\" has nothing to click",
      "script t.run:13: click: no object \"Nowhere\"",
      "script t.run:14: call of ScriptRecorder.count",
      "script t.run:15: call of ScriptRecorder.count",
      "script t.run:16: call: \"Canvas/Plain\" has no ScriptButton",
      "script t.run:17: call of ScriptRecorder.missing",
      "script t.run:18: call: \"Target\" has no Other component",
  };
  for (const char* f : faults) EXPECT_TRUE(Log::mentions(f)) << f;
  std::size_t errors = 0;
  for (const LogLine& l : Log::lines()) errors += l.level == LogLevel::Error;
  // The failed calls also get the engine's own line about the method.
  EXPECT_EQ(errors, 9u + 3u);
}

}  // namespace
}  // namespace prowl
