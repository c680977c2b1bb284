// Run scripts: timed input for headless runs.
//
// A script is a text file of commands, one per line; blank lines and
// everything from a '#' outside quotes are ignored. Each command starts with
// the run time in seconds (unscaled: frame index / fps) at which it applies,
// at the start of the first frame whose run time reaches it:
//
//   0.5  key down escape          key names as keyCodeFromName takes them
//   0.6  key up 27
//   0.7  key tap l                down this frame, up at the start of the next
//   1.0  stick 0 1                the on-screen joystick's axes, each -1..1
//   1.5  look 0.25 0              a drag of the view in that frame, in screen
//                                 widths and heights (-1..1 each), as a finger
//                                 on the free screen would make
//   2.0  click Canvas/Pause/Resume
//   2.5  call Flow/Manager GameManager.gamepause
//   2.6  call Flow/Manager GameManager.setlevel 3
//   2.7  call Canvas/Menu Panels.open @Canvas/Menu/Options
//   3.0  capture level01-hud      a picture of the frame drawn at that time,
//                                 where there is a window to draw it in
//
// Paths are scene object paths; a path or string with spaces is written in
// double quotes ("A B", @"A B/C"), with \" and \\ inside. A call's argument is
// a number, true or false, a quoted string, or @path for a method that takes
// a reference (the method decides whether the object or its component is
// meant). A method that takes an argument is never called without one.
//
// Parsing checks the whole file and reports every bad line. Playing never
// stops a run: a missing object, a refused click or a failed call is logged
// as an error and the script goes on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace prowl {

class Engine;

struct ScriptArgument {
  enum class Kind { None, Bool, Number, String, Ref };
  Kind kind = Kind::None;
  bool boolean = false;
  double number = 0;
  bool integral = false;  // written without a fraction or exponent
  std::string text;       // the string, or the path of a reference
};

struct ScriptCommand {
  enum class Kind { KeyDown, KeyUp, KeyTap, Stick, Look, Click, Call, Capture };
  double time = 0;
  int line = 0;
  Kind kind = Kind::KeyDown;
  int key = -1;
  float horizontal = 0, vertical = 0;  // stick: the axes; look: the drag
  std::string path;                    // click and call: the object; capture: the picture's name
  std::string className, method;
  ScriptArgument argument;
};

struct ScriptError {
  std::string file;
  int line = 0;
  std::string message;
  // "file:line: message"
  [[nodiscard]] std::string text() const;
};

struct Script {
  std::string file;
  std::vector<ScriptCommand> commands;  // by time, then by line
};

// Parses script text; `file` only names the source in errors. An empty error
// list means the script is good.
Script parseScript(std::string_view text, const std::string& file, std::vector<ScriptError>& errors);
// Reads and parses a script file; an unreadable file is one error at line 0.
Script loadScript(const std::string& file, std::vector<ScriptError>& errors);

class ScriptPlayer {
 public:
  explicit ScriptPlayer(Script script) : script_(std::move(script)) {}

  // Call at the start of each frame, before Engine::frame, with that frame's
  // run time: releases last frame's taps, then applies every command now due.
  void apply(Engine& engine, double runTime);
  [[nodiscard]] bool finished() const { return next_ == script_.commands.size() && taps_.empty(); }
  [[nodiscard]] const Script& script() const { return script_; }
  // One line for each command never applied, which a run that ended before
  // its time leaves behind ("script F:L: ..."); `endTime` is the run time the
  // run stopped at. A script must not lose its last lines without a word.
  [[nodiscard]] std::vector<std::string> unplayed(double endTime) const;
  // Names of the pictures asked for since the last call, oldest first. A
  // host without a window drops them (logged once per name).
  [[nodiscard]] std::vector<std::string> takeCaptures() { return std::exchange(captures_, {}); }

 private:
  void run(Engine& engine, const ScriptCommand& c);
  void click(Engine& engine, const ScriptCommand& c);
  void call(Engine& engine, const ScriptCommand& c);
  [[nodiscard]] std::string where(const ScriptCommand& c) const;

  Script script_;
  std::size_t next_ = 0;
  std::vector<int> taps_;
  std::vector<std::string> captures_;
};

}  // namespace prowl
