/*
 * Turns the text of a run script into commands sorted by time, then plays them against an engine
 * frame by frame. parseScript cuts the text into lines, tokenize cuts a line into tokens, and
 * parseCommand makes one ScriptCommand of them; a bad line adds an error and the parse goes on.
 * The player keeps an index into the sorted list, and apply moves it past the commands now due,
 * handing them to run. Mistakes in wording are found while parsing; those that depend on the live
 * scene are logged while playing.
 */
#include "platform/input/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/core/class_registry.h"
#include "platform/core/engine.h"
#include "platform/core/file_read.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "platform/input/clickable.h"

namespace prowl {
namespace {

// A script is typed or recorded; a recorded campaign is a few MiB.
constexpr std::size_t kMaxScriptBytes = std::size_t{64} << 20;

// Matches frame run times computed as index / fps against decimal script times.
constexpr double kTimeEpsilon = 1e-9;

// The text is kept without the @, the quotes or the escaping backslashes, so the two flags are the
// only trace of how a word was written. Both are set for @"A B".
struct Token {
  std::string text;
  bool quoted = false;  // "..." or @"...": spaces allowed, never a keyword
  bool ref = false;     // @path
};

// Splits one line into tokens; false with `error` set on a bad quote.
bool tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // Tested only between tokens, so a '#' inside quotes is kept as text. The word loop below also
    // stops at '#', so "down#x" gives the word "down" and then a comment.
    if (c == '#') break;
    Token t;
    // A lone @ becomes a reference with empty text and is no error here; parseCommand refuses it.
    if (c == '@') {
      t.ref = true;
      ++i;
    }
    if (i < line.size() && line[i] == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char q = line[i++];
        if (q == '"') {
          closed = true;
          break;
        }
        // Only the quote and the backslash can be escaped: "a\"b" is read as a"b, while "a\n" is
        // an error rather than a newline.
        if (q == '\\') {
          if (i < line.size() && (line[i] == '"' || line[i] == '\\')) {
            t.text += line[i++];
            continue;
          }
          error = "a backslash in quotes must be followed by \" or \\";
          return false;
        }
        t.text += q;
      }
      if (!closed) {
        error = "a quote is not closed";
        return false;
      }
      // Without this check "A"B would split into two tokens with no space between them.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
        error = "a closing quote must be followed by a space";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
        if (line[i] == '"') {
          error = "a quote inside a word; quote the whole word";
          return false;
        }
        t.text += line[i++];
      }
    }
    out.push_back(std::move(t));
  }
  return true;
}

// The whole word must be a number: "1.5x" stops short of the end and is refused, as is an empty
// word. from_chars also reads "inf" and "nan", which the isfinite test turns away, so callers can
// compare ranges without meeting a NaN.
std::optional<double> parseNumber(const std::string& s) {
  double v = 0;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

// For words from the script shown back in an error; printable() makes control characters visible.
std::string inQuotes(const std::string& s) {
  std::string out(1, '"');
  out += printable(s);
  out += '"';
  return out;
}

// What a method's argument must be, for the message that asks for one.
std::string argumentWanted(const MethodInfo& m) {
  switch (m.arg) {
    case ArgKind::None:
      return "none";
    case ArgKind::Bool:
      return "true or false";
    case ArgKind::Int:
      return "a whole number";
    case ArgKind::Float:
      return "a number";
    case ArgKind::String:
      return "a quoted string";
    case ArgKind::Ref:
      return m.ref.name() == "object" ? "@PATH of an object" : "@PATH of an object with a " + m.ref.name();
  }
  return "an argument";
}

// A method that takes an argument, called without one, would act on
// nothing: a panel switch would close the current panel and open none,
// leaving no button to press. Such a call is refused, not made.
std::string missingArgument(const std::string& className, const MethodInfo& m) {
  return className + "." + m.name + " takes an argument (" + argumentWanted(m) + ")";
}

// A picture's name becomes a file name in the capture folder, so it may not
// name a folder, climb out of it or hide.
bool captureNameIsSafe(const std::string& name) {
  // Refusing a leading '.' rules out ".", ".." and hidden names, and the character set below has
  // no path separator in it.
  if (name.empty() || name.size() > 100 || name[0] == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char ch) {
    // The cast matters: isalnum is undefined for a negative char, which bytes above 127 are where
    // char is signed.
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' || ch == '.';
  });
}

// Parses the words after the time; returns an error message or "".
std::string parseCommand(const std::vector<Token>& t, ScriptCommand& c) {
  // t[0] is the time and t[1] the verb, so arguments start at t[2]: "1 click A" has three tokens
  // and args is 1.
  if (t.size() < 2 || t[1].quoted || t[1].ref)
    return "expected a command (key, stick, look, click, call or capture) after the time";
  const std::string& verb = t[1].text;
  const std::size_t args = t.size() - 2;
  // Does not check i against the size, so test args first and let the || stop before a missing
  // token is read.
  auto plain = [&](std::size_t i) { return !t[i].quoted && !t[i].ref; };

  if (verb == "key") {
    if (args != 2 || !plain(2) || !plain(3)) return "expected: key down|up|tap KEY";
    const std::string& action = t[2].text;
    if (action == "down")
      c.kind = ScriptCommand::Kind::KeyDown;
    else if (action == "up")
      c.kind = ScriptCommand::Kind::KeyUp;
    else if (action == "tap")
      c.kind = ScriptCommand::Kind::KeyTap;
    else
      return "unknown key action " + inQuotes(action) + " (down, up or tap)";
    c.key = keyCodeFromName(t[3].text);
    if (c.key < 0) return "unknown key " + inQuotes(t[3].text);
    return "";
  }
  if (verb == "stick") {
    if (args != 2 || !plain(2) || !plain(3)) return "expected: stick HORIZONTAL VERTICAL";
    auto h = parseNumber(t[2].text), v = parseNumber(t[3].text);
    if (!h || !v || *h < -1 || *h > 1 || *v < -1 || *v > 1) return "stick axes must be numbers from -1 to 1";
    c.kind = ScriptCommand::Kind::Stick;
    c.horizontal = static_cast<float>(*h);
    c.vertical = static_cast<float>(*v);
    return "";
  }
  if (verb == "look") {
    if (args != 2 || !plain(2) || !plain(3)) return "expected: look ACROSS UP";
    auto x = parseNumber(t[2].text), y = parseNumber(t[3].text);
    if (!x || !y || *x < -1 || *x > 1 || *y < -1 || *y > 1)
      return "a look's drag must be numbers from -1 to 1 (screen widths and heights)";
    c.kind = ScriptCommand::Kind::Look;
    c.horizontal = static_cast<float>(*x);
    c.vertical = static_cast<float>(*y);
    return "";
  }
  if (verb == "click") {
    // The path may be quoted, for names with spaces, but not written with @, which marks only the
    // argument of a call.
    if (args != 1 || t[2].ref || t[2].text.empty()) return "expected: click PATH";
    c.kind = ScriptCommand::Kind::Click;
    c.path = t[2].text;
    return "";
  }
  if (verb == "capture") {
    if (args != 1 || !plain(2) || !captureNameIsSafe(t[2].text))
      return "expected: capture NAME (letters, digits, '-', '_' and '.', not starting with '.')";
    c.kind = ScriptCommand::Kind::Capture;
    c.path = t[2].text;
    return "";
  }
  if (verb == "call") {
    if (args < 2 || args > 3 || t[2].ref || t[2].text.empty() || !plain(3))
      return "expected: call PATH CLASS.METHOD [ARGUMENT]";
    c.kind = ScriptCommand::Kind::Call;
    c.path = t[2].text;
    const std::string& target = t[3].text;
    // Splits at the first dot, so any later dot stays in the method name: "A.b.c" is class "A" and
    // method "b.c". A dot at either end would leave one name empty and is refused.
    const std::size_t dot = target.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == target.size())
      return "expected CLASS.METHOD, got " + inQuotes(target);
    c.className = target.substr(0, dot);
    c.method = target.substr(dot + 1);
    if (args == 2) {
      // Known when the classes are registered, as they are before a run.
      const ComponentClass* cls = ClassRegistry::byName(c.className);
      // A class or method not found here is no parse error. call() looks both up again on the live
      // object and repeats the argument check.
      const MethodInfo* m = cls ? cls->method(c.method) : nullptr;
      if (m && m->arg != ArgKind::None) return missingArgument(c.className, *m);
      return "";
    }
    const Token& a = t[4];
    ScriptArgument& arg = c.argument;
    // The order decides the kind: quotes are tested before true, false and numbers, so "3" or
    // "true" in quotes stays a string.
    if (a.ref) {
      if (a.text.empty()) return "a reference argument needs a path after @";
      arg.kind = ScriptArgument::Kind::Ref;
      arg.text = a.text;
    } else if (a.quoted) {
      arg.kind = ScriptArgument::Kind::String;
      arg.text = a.text;
    } else if (a.text == "true" || a.text == "false") {
      arg.kind = ScriptArgument::Kind::Bool;
      arg.boolean = a.text == "true";
    } else if (auto n = parseNumber(a.text)) {
      arg.kind = ScriptArgument::Kind::Number;
      arg.number = *n;
      // The range test is what lets call() cast the number to int. 3 is integral; 3.0, 1e3 and
      // 3000000000 (above INT_MAX for a 32-bit int) are not and are passed on as float.
      arg.integral = a.text.find_first_of(".eE") == std::string::npos && *n >= INT_MIN && *n <= INT_MAX;
    } else {
      return "bad argument " + inQuotes(a.text) + " (a number, true, false, a quoted string or @path)";
    }
    return "";
  }
  return "unknown command " + inQuotes(verb) + " (key, stick, click, call or capture)";
}

}  // namespace

std::string ScriptError::text() const { return file + ":" + std::to_string(line) + ": " + message; }

// Errors are appended to the list, which is not cleared first. The good lines are returned even
// when others failed, so a caller has to look at the errors before playing the result.
Script parseScript(std::string_view text, const std::string& file, std::vector<ScriptError>& errors) {
  Script script;
  script.file = file;
  int lineNo = 0;
  // Ends because each pass over text that is not empty removes at least one character. Empty text
  // gets one pass, as a single blank line.
  while (!text.empty() || lineNo == 0) {
    ++lineNo;
    // A line ends in LF, CR LF or, from old editors, CR alone.
    const std::size_t nl = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, nl);
    std::size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
    // Takes CR LF as one break, or the LF would count as a blank line and later line numbers would
    // be too high. In "a\r\nb" nl is 1 and next goes from 2 to 3.
    if (nl != std::string_view::npos && text[nl] == '\r' && next < text.size() && text[next] == '\n') ++next;
    // Must come before the parsing below, whose continue statements would otherwise meet the same
    // line again forever.
    text = text.substr(next);

    std::vector<Token> tokens;
    std::string message;
    if (!tokenize(line, tokens, message)) {
      errors.push_back({file, lineNo, message});
      continue;
    }
    if (tokens.empty()) continue;
    ScriptCommand c;
    c.line = lineNo;
    // A quoted or @ word is not taken as a time, even when its text is a number.
    auto time = tokens[0].quoted || tokens[0].ref ? std::nullopt : parseNumber(tokens[0].text);
    if (!time || *time < 0) {
      errors.push_back(
          {file, lineNo, "a line must start with a time in seconds, got " + inQuotes(tokens[0].text)});
      continue;
    }
    c.time = *time;
    message = parseCommand(tokens, c);
    if (!message.empty()) {
      errors.push_back({file, lineNo, message});
      continue;
    }
    script.commands.push_back(std::move(c));
  }
  std::stable_sort(script.commands.begin(), script.commands.end(),
                   [](const ScriptCommand& a, const ScriptCommand& b) { return a.time < b.time; });
  return script;
}

Script loadScript(const std::string& file, std::vector<ScriptError>& errors) {
  std::string text, error;
  if (!readRegularFile(file, kMaxScriptBytes, text, error)) {
    errors.push_back({file, 0, "cannot read the script file: " + error});
    return Script{file, {}};
  }
  return parseScript(text, file, errors);
}

// ---- playing

std::string ScriptPlayer::where(const ScriptCommand& c) const {
  return "script " + script_.file + ":" + std::to_string(c.line) + ": ";
}

std::vector<std::string> ScriptPlayer::unplayed(double endTime) const {
  std::vector<std::string> out;
  auto seconds = [](double t) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", t);
    return std::string(text);
  };
  // Commands are applied strictly in list order, so those from next_ on are exactly the ones never
  // applied.
  for (std::size_t i = next_; i < script_.commands.size(); ++i) {
    const ScriptCommand& c = script_.commands[i];
    out.push_back(where(c) + "not run: it is timed at " + seconds(c.time) + ", and the run ended at " +
                  seconds(endTime));
  }
  return out;
}

// Taps are released before new commands run, so a key tapped in this call stays down for the
// coming frame. Releasing afterwards would undo the tap before any frame saw it.
void ScriptPlayer::apply(Engine& engine, double runTime) {
  for (int k : taps_) engine.input().release(k);
  taps_.clear();
  // All commands now due are applied, including those whose time fell between two frames. The
  // epsilon forgives rounding: frame 1 at 3 fps runs at 0.3333..., and a command written
  // 0.333333334 still applies there. next_ moves on before run() starts, so a command that fails
  // is not tried again.
  const auto& list = script_.commands;
  while (next_ < list.size() && list[next_].time <= runTime + kTimeEpsilon) run(engine, list[next_++]);
}

void ScriptPlayer::run(Engine& engine, const ScriptCommand& c) {
  Input& in = engine.input();
  switch (c.kind) {
    case ScriptCommand::Kind::KeyDown:
      in.press(c.key);
      break;
    case ScriptCommand::Kind::KeyUp:
      in.release(c.key);
      break;
    case ScriptCommand::Kind::KeyTap:
      in.press(c.key);
      // The next apply() releases it; until then finished() is false, even after the last command.
      taps_.push_back(c.key);
      break;
    case ScriptCommand::Kind::Stick:
      in.joystick().set(c.horizontal, c.vertical);
      break;
    case ScriptCommand::Kind::Look:
      in.addLookDrag(c.horizontal, c.vertical);
      break;
    case ScriptCommand::Kind::Click:
      click(engine, c);
      break;
    case ScriptCommand::Kind::Call:
      call(engine, c);
      break;
    case ScriptCommand::Kind::Capture:
      // Only the name is noted here; the host collects it with takeCaptures() and makes the
      // picture.
      captures_.push_back(c.path);
      break;
  }
}

void ScriptPlayer::click(Engine& engine, const ScriptCommand& c) {
  SceneObject* o = engine.scene().findPath(c.path);
  if (!o) {
    Log::error(where(c) + "click: no object \"" + c.path + "\" in scene \"" + engine.scene().name() + "\"");
    return;
  }
  // Nobody can click what is not on screen.
  if (!o->activeInHierarchy()) {
    Log::error(where(c) + "click: \"" + c.path + "\" is inactive");
    return;
  }
  // Only the first Clickable on the object counts: if it is disabled or refuses, the click ends
  // there and later ones are not tried.
  for (const auto& comp : o->components()) {
    auto* target = dynamic_cast<Clickable*>(comp.get());
    if (!target) continue;
    if (!comp->enabled()) {
      Log::error(where(c) + "click: the " + std::string(comp->className()) + " on \"" + c.path +
                 "\" is disabled");
      return;
    }
    // Stays false unless click() returns true, so a click cut short inside guarded() is also
    // logged as refused.
    bool accepted = false;
    engine.guarded(*comp, "click", [&] { accepted = target->click(); });
    if (!accepted) Log::error(where(c) + "click: \"" + c.path + "\" refused the click");
    return;
  }
  Log::error(where(c) + "click: \"" + c.path + "\" has nothing to click");
}

// Unlike click(), this does not itself ask whether the object is active or the component enabled.
void ScriptPlayer::call(Engine& engine, const ScriptCommand& c) {
  SceneObject* o = engine.scene().findPath(c.path);
  if (!o) {
    Log::error(where(c) + "call: no object \"" + c.path + "\" in scene \"" + engine.scene().name() + "\"");
    return;
  }
  Component* target = nullptr;
  // Components without a class are passed over, so the componentClass() of the one found can be
  // used below without a null check. With several of the same class, the first is called.
  for (const auto& comp : o->components())
    if (comp->componentClass() && comp->className() == c.className) {
      target = comp.get();
      break;
    }
  if (!target) {
    Log::error(where(c) + "call: \"" + c.path + "\" has no " + c.className + " component");
    return;
  }
  const MethodInfo* m = target->componentClass()->method(c.method);
  // An unknown method counts as wanting nothing and still goes to callMethod, whose false result
  // is logged at the end.
  const ArgKind wanted = m ? m->arg : ArgKind::None;
  // Parsing catches this only when the class was already registered, so it is checked again here.
  if (m && wanted != ArgKind::None && c.argument.kind == ScriptArgument::Kind::None) {
    Log::error(where(c) + "call: " + missingArgument(c.className, *m) + "; the call is not made");
    return;
  }
  const ScriptArgument& a = c.argument;
  MethodArg arg;
  switch (a.kind) {
    case ScriptArgument::Kind::None:
      break;
    case ScriptArgument::Kind::Bool:
      arg = a.boolean;
      break;
    case ScriptArgument::Kind::String:
      arg = a.text;
      break;
    case ScriptArgument::Kind::Number:
      // A whole number goes as int unless the method wants a float: 3 becomes 3.0f for a Float
      // argument and stays 3 otherwise. 2.5 goes as float whatever the method wants.
      if (a.integral && wanted != ArgKind::Float)
        arg = static_cast<int>(a.number);
      else
        arg = static_cast<float>(a.number);
      break;
    case ScriptArgument::Kind::Ref: {
      SceneObject* r = engine.scene().findPath(a.text);
      if (!r) {
        Log::error(where(c) + "call: no object \"" + a.text + "\" for the argument");
        return;
      }
      Tracked* picked = r;
      // wanted is Ref only when m was found, so m can be used here. pick() chooses what the method
      // gets from the object; for any other kind of argument the object itself is passed.
      if (wanted == ArgKind::Ref) {
        picked = m->ref.pick(*r);
        if (!picked) {
          Log::error(where(c) + "call: \"" + a.text + "\" has no " + m->ref.name() + " for the argument");
          return;
        }
      }
      arg = picked;
      break;
    }
  }
  if (!engine.callMethod(*target, c.method, arg))
    Log::error(where(c) + "call of " + c.className + "." + c.method + " on \"" + c.path + "\" failed");
}

}  // namespace prowl
