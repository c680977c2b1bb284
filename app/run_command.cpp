#include "app/run_command.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <ostream>

#include "app/dump.h"
#include "app/game_runtime.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/script.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_file.h"

namespace prowl::app {

bool parseNumber(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return !text.empty() && ec == std::errc() && ptr == end && std::isfinite(out);
}

bool parseCount(const std::string& text, std::uint64_t& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return !text.empty() && ec == std::errc() && ptr == end;
}

namespace {

std::string defaultProject() { return PROWL_CONTENT_DIR "/project.yaml"; }

std::string plural(std::size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

void printRunHelp(std::ostream& out) {
  const std::string prefs = PreferenceStore::defaultPath().string();
  out << "usage: prowl run [options]\n"
         "\n"
         "Runs the game headless: the first scene is loaded and activated, then frames\n"
         "of 1/fps seconds each are run back to back, as fast as the machine allows.\n"
         "The run ends early, after the frame, when the game asks to quit.\n"
         "\n"
         "options:\n"
         "  --scene NAME|INDEX  the scene to start in: a scene name from the project,\n"
         "                      or a build index (default: 0)\n"
         "  --seconds S         run S seconds of run time, i.e. S x fps frames\n"
         "                      (default: 10)\n"
         "  --frames N          run exactly N frames (instead of --seconds)\n"
         "  --fps F             frames per second (default: 60)\n"
         "  --prefs PATH        the preference store file, created when missing\n"
         "                      (default: "
      << (prefs.empty() ? "none found, the store is kept in memory" : prefs)
      << ")\n"
         "  --project PATH      the project file (default: "
      << defaultProject()
      << ")\n"
         "  --input FILE        a run script to play (below)\n"
         "  --dump FILE         write the state at the end of the run to FILE as JSON\n"
         "                      (layout: docs/run-dump.md); written atomically\n"
         "  --adverts WHEN      when a house advert is ready: always, never, or\n"
         "                      \"every N\" seconds (default: every 60)\n"
         "  --quiet             do not echo log lines to stderr\n"
         "  -h, --help          show this help\n"
         "\n"
         "Options take their value as the next word or after '=' (--fps=30).\n"
         "\n"
         "run script: one command per line; '#' starts a comment, blank lines are\n"
         "allowed. Each line starts with the run time in seconds (frame index / fps,\n"
         "not scaled by the game's time scale) and applies at the start of the first\n"
         "frame whose run time reaches it, before that frame runs:\n"
         "  TIME key down|up|tap KEY       press, release, or press for one frame;\n"
         "                                 KEY is escape, space, up, down, left,\n"
         "                                 right, a letter, a digit or a key code\n"
         "  TIME stick H V                 set the on-screen joystick's axes (-1..1)\n"
         "  TIME click PATH                press the first clickable component of\n"
         "                                 the object at PATH (e.g. Canvas/Pause/Resume)\n"
         "  TIME call PATH CLASS.METHOD [ARG]\n"
         "                                 call a method by name on the object's\n"
         "                                 CLASS component; ARG is a number, true,\n"
         "                                 false, a \"quoted string\" or @PATH of an\n"
         "                                 object for a method that takes a reference\n"
         "Paths with spaces go in double quotes (\"A B/C\", @\"A B/C\"). A bad line stops\n"
         "the run before it starts; a missing object or a refused click or call is\n"
         "logged as an error and the run goes on.\n"
         "\n"
         "exit status: 0 after the run; 1 when the dump cannot be written; 2 on a\n"
         "usage error or a bad project file, scene file or run script (every fault\n"
         "is printed).\n";
}

bool parseRunOptions(const std::vector<std::string>& args, RunOptions& out, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    if (name.rfind("--", 0) == 0) {
      if (const std::size_t eq = name.find('='); eq != std::string::npos) {
        inlineValue = name.substr(eq + 1);
        name.resize(eq);
      }
    }
    auto flag = [&]() {
      if (inlineValue) {
        error = "option " + name + " takes no value";
        return false;
      }
      return true;
    };
    auto value = [&](std::string& v) {
      if (inlineValue) {
        v = *inlineValue;
        return true;
      }
      if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    auto path = [&](std::string& dst) {
      if (!value(dst)) return false;
      if (dst.empty()) error = name + " needs a path";
      return !dst.empty();
    };
    std::string v;
    if (name == "-h" || name == "--help") {
      if (!flag()) return false;
      out.help = true;
    } else if (name == "--quiet") {
      if (!flag()) return false;
      out.quiet = true;
    } else if (name == "--scene") {
      if (!value(out.scene)) return false;
      if (out.scene.empty()) {
        error = "--scene needs a scene name or a build index";
        return false;
      }
    } else if (name == "--seconds") {
      double s = 0;
      if (!value(v)) return false;
      if (!parseNumber(v, s) || s < 0) {
        error = "--seconds needs a number of seconds of 0 or more, got \"" + v + "\"";
        return false;
      }
      out.seconds = s;
    } else if (name == "--frames") {
      std::uint64_t n = 0;
      if (!value(v)) return false;
      if (!parseCount(v, n)) {
        error = "--frames needs a whole number of frames, got \"" + v + "\"";
        return false;
      }
      out.frames = n;
    } else if (name == "--fps") {
      if (!value(v)) return false;
      if (!parseNumber(v, out.fps) || out.fps <= 0) {
        error = "--fps needs a number above 0, got \"" + v + "\"";
        return false;
      }
    } else if (name == "--prefs") {
      if (!path(out.prefs)) return false;
    } else if (name == "--project") {
      if (!path(out.project)) return false;
    } else if (name == "--input") {
      if (!path(out.input)) return false;
    } else if (name == "--dump") {
      if (!path(out.dump)) return false;
    } else if (name == "--adverts") {
      if (!value(out.adverts)) return false;
      if (!AdvertReadiness::parse(out.adverts)) {
        error =
            "--adverts needs always, never or \"every N\" (N seconds above 0), got \"" + out.adverts + "\"";
        return false;
      }
    } else {
      error = (name.rfind('-', 0) == 0 ? "unknown option " : "unexpected argument ") + args[i];
      return false;
    }
  }
  if (out.seconds && out.frames) {
    error = "--seconds and --frames cannot be used together";
    return false;
  }
  // Past this a frame count no longer fits a run anyone can wait for, and
  // the conversion to a whole count would overflow.
  if (out.seconds && *out.seconds * out.fps > 1e15) {
    error = "--seconds " + std::to_string(*out.seconds) + " at " + std::to_string(out.fps) +
            " fps is too many frames";
    return false;
  }
  return true;
}

int runGame(const RunOptions& o, std::ostream& err) {
  Log::setEcho(!o.quiet);
  registerRuntimeClasses();

  std::unique_ptr<ScriptPlayer> player;
  if (!o.input.empty()) {
    std::vector<ScriptError> errors;
    Script script = loadScript(o.input, errors);
    if (!errors.empty()) {
      for (const ScriptError& e : errors) err << e.text() << "\n";
      err << "prowl run: the run script has " << plural(errors.size(), "error") << "\n";
      return 2;
    }
    player = std::make_unique<ScriptPlayer>(std::move(script));
  }

  ProjectSettings project;
  {
    std::vector<SceneError> errors;
    const std::string file = o.project.empty() ? defaultProject() : o.project;
    if (!loadProject(file, project, errors)) {
      for (const SceneError& e : errors) err << e.text() << "\n";
      err << "prowl run: the project file " << file << " has " << plural(errors.size(), "error") << "\n";
      return 2;
    }
  }

  // Settle which scene to start in before anything runs.
  const SceneEntry* entry = nullptr;
  int buildIndex = -1;
  std::uint64_t index = 0;
  if (o.scene.empty() || parseCount(o.scene, index)) {
    if (index >= project.buildOrder.size()) {
      err << "prowl run: there is no scene at build index " << index << " (the project's build order has "
          << plural(project.buildOrder.size(), "scene") << ")\n";
      return 2;
    }
    buildIndex = static_cast<int>(index);
    entry = &project.buildOrder[index];
  } else {
    entry = project.find(o.scene);
    if (!entry) {
      err << "prowl run: the project has no scene \"" << o.scene << "\"\n";
      return 2;
    }
    buildIndex = project.buildIndexOf(o.scene);
  }

  std::vector<SceneError> errors;
  std::unique_ptr<Scene> first =
      loadSceneFile(project.resolve(entry->file), entry->name, buildIndex, project, errors);
  if (!first) {
    for (const SceneError& e : errors) err << e.text() << "\n";
    err << "prowl run: scene \"" << entry->name << "\" has " << plural(errors.size(), "error") << "\n";
    return 2;
  }

  RuntimeOptions runtimeOptions;
  runtimeOptions.prefsFile =
      o.prefs.empty() ? PreferenceStore::defaultPath() : std::filesystem::path(o.prefs);
  runtimeOptions.adverts.readiness = *AdvertReadiness::parse(o.adverts);
  GameRuntime runtime(project, std::move(runtimeOptions));
  Engine& engine = runtime.engine();
  engine.activate(std::move(first));

  const std::uint64_t frames =
      o.frames ? *o.frames
               : static_cast<std::uint64_t>(std::llround(o.seconds.value_or(kDefaultRunSeconds) * o.fps));
  const double delta = 1.0 / o.fps;
  std::uint64_t ran = 0;
  while (ran < frames && !engine.quitRequested()) {
    if (player) player->apply(engine, static_cast<double>(ran) / o.fps);
    engine.frame(delta);
    ++ran;
  }

  if (!o.quiet)
    err << "prowl run: " << ran << " frames at " << o.fps << " fps, ended in scene \""
        << engine.scene().name() << "\" (build index " << engine.scene().buildIndex() << ")\n";

  if (!o.dump.empty()) {
    std::string error;
    if (!writeFileAtomically(o.dump, dumpJson(engine, {ran, o.fps}), error)) {
      err << "prowl run: cannot write the dump: " << error << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace prowl::app
