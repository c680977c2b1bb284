/*
 * Runs the game without a window at a fixed frame rate. The parser turns the command line into a
 * RunOptions and refuses combinations that cannot work together, and the runner then works in
 * stages. It loads the script, project and first scene, checks the output paths, builds the
 * runtime, activates the scene and loops over frames. Each frame takes input from a script, a bot
 * or a novice, advances the engine by a constant step and lets the tally look at the result. The
 * frame counter is the only clock, so input times follow from it rather than from real time.
 * Recording, hash and dump come after the loop, while the engine is still alive.
 */
#include "app/run_command.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>

#include "app/bot.h"
#include "app/command_support.h"
#include "app/data_paths.h"
#include "app/dump.h"
#include "app/game_runtime.h"
#include "app/novice_player.h"
#include "app/option_reader.h"
#include "app/state_hash.h"
#include "game/animals/level_objectives.h"
#include "platform/anim/animation_controller.h"
#include "platform/anim/animation_system.h"
#include "platform/core/engine.h"
#include "platform/core/file_writer.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/report.h"
#include "platform/input/script.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/font.h"

namespace prowl::app {
namespace fs = std::filesystem;

namespace {

// Past this a frame count no longer fits a run anyone can wait for, and
// the conversion to a whole count would overflow.
constexpr double kMaxRunFrames = 1e12;

}  // namespace

// The default store path is looked up when the help is printed, so the text shows what this
// machine would use. The ranges and defaults in the text are written out by hand; a limit changed
// in parseRunOptions or runGame has to be changed here too.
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
         "  --fps F             frames per second, above 0 and at most 10000\n"
         "                      (default: 60)\n"
         "  --prefs PATH        the preference store file, created when missing\n"
         "                      (default: "
      << (prefs.empty() ? "none found, the store is kept in memory" : prefs)
      << ")\n"
         "  --project PATH      the project file (default: "
      << defaultProject()
      << ")\n"
         "  --input FILE        a run script to play (below)\n"
         "  --dump FILE         write the state at the end of the run to FILE as JSON\n"
         "                      (layout: docs/run-dump.md); written atomically, and\n"
         "                      only over a regular file of one's own, never the store\n"
         "  --adverts WHEN      when a house advert is ready: always, never, or\n"
         "                      \"every N\" seconds (default: every 180, the first\n"
         "                      180 s after the start)\n"
         "  --bot               a bot plays the level: it moves the joystick and presses\n"
         "                      the on-screen buttons, and stops the run a second after\n"
         "                      the level-cleared panel opens (default run: up to 900 s)\n"
         "  --campaign          with --bot: start at the splash with an empty store (the\n"
         "                      --prefs file is emptied, refused while another program\n"
         "                      holds it locked; or the store is kept in memory),\n"
         "                      play missions 1 to 40 through the menu and Next, then go\n"
         "                      back to the main menu; --seconds bounds it (default: 36000)\n"
         "  --pace S            with --bot: hold each stick setting at least S seconds,\n"
         "                      as a person's thumb does (a recording is then a script\n"
         "                      a person could play)\n"
         "  --novice SEED       a newcomer plays the level: it knows only what the screen\n"
         "                      shows (the minimap, arrows, cards, bars and buttons),\n"
         "                      looks every 0.3 s and presses the stick and buttons\n"
         "                      as touches do; SEED (a whole number) drives its slips,\n"
         "                      so a seed plays the same game. It stops a second after\n"
         "                      the level is cleared or lost (default run: up to 900 s)\n"
         "  --reaction S        with --novice: seconds from a look to the hands acting,\n"
         "                      0 to 2 (default: 0.25)\n"
         "  --aim-noise DEG     with --novice: degrees by which it misjudges where a\n"
         "                      mark or arrow points, at most, 0 to 90 (default: 10)\n"
         "  --record FILE       write every joystick change, click and key of the run\n"
         "                      (bot's or script's) as a run script for --input\n"
         "  --hash              print a hash of the whole end state to stdout\n"
         "                      (same inputs, store and build: same hash)\n"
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
         "                                 KEY is escape, space, shift, up, down,\n"
         "                                 left, right, a letter, a digit or a code\n"
         "  TIME stick H V                 set the on-screen joystick's axes (-1..1)\n"
         "  TIME look X Y                  drag the view in that frame by X screen\n"
         "                                 widths and Y heights (-1..1), as a finger\n"
         "                                 on the free screen does\n"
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
         "With --bot, --novice or --input the dump has a section \"bot\": per level\n"
         "played, the game time until its level-cleared panel opened and the lowest\n"
         "bar seen.\n"
         "\n"
         "exit status: 0 after the run; 1 when the dump or the recording cannot be\n"
         "written (a target that may not be written is refused before the run); 2 on\n"
         "a usage error, a bad project file, scene file or run script, or a campaign\n"
         "store that cannot be emptied (every fault is printed).\n";
}

// Returns false with `error` set at the first fault, and `out` may then be partly filled. Checks
// on one value happen inside the loop; checks between options wait until the loop is over, so the
// order of words on the command line does not matter. --help does not cut this short: a bad
// combination beside it is still refused.
bool parseRunOptions(const std::vector<std::string>& args, RunOptions& out, std::string& error) {
  OptionReader r(args, error);
  // The values alone cannot show whether an option was typed, since typing the default gives the
  // same number. These flags let the check after the loop refuse --reaction or --aim-noise without
  // --novice even then.
  bool reactionGiven = false, aimGiven = false;
  while (r.next()) {
    const std::string& name = r.name();
    std::string v;
    bool ok = true;
    if (name == "-h" || name == "--help") {
      ok = r.flag(out.help);
    } else if (name == "--quiet") {
      ok = r.flag(out.quiet);
    } else if (name == "--hash") {
      ok = r.flag(out.hash);
    } else if (name == "--bot") {
      ok = r.flag(out.bot);
    } else if (name == "--campaign") {
      ok = r.flag(out.campaign);
    } else if (name == "--pace") {
      // The chain leans on short-circuiting: the range is tested once the text has parsed, and the
      // message is built when a value was read but does not fit. A NaN fails both comparisons and
      // is refused with the rest.
      ok = r.value(v) && ((parseNumber(v, out.pace) && out.pace >= 0 && out.pace <= 10) ||
                          r.fail("--pace needs a number of seconds from 0 to 10, got \"" + v + "\""));
    } else if (name == "--novice") {
      // Parsed into a local so that the optional is set on success alone. Later checks ask whether
      // it holds a value, not what the value is, so seed 0 counts as a novice run.
      std::uint64_t seed = 0;
      ok = r.value(v) &&
           (parseCount(v, seed) || r.fail("--novice needs a seed, a whole number, got \"" + v + "\""));
      if (ok) out.novice = seed;
    } else if (name == "--reaction") {
      // The upper limit is NovicePlayer's constant, but the message and the help spell it as 2, so
      // the three have to change together.
      ok = r.value(v) && ((parseNumber(v, out.reaction) && out.reaction >= 0 &&
                           out.reaction <= NovicePlayer::kMaxReaction) ||
                          r.fail("--reaction needs a number of seconds from 0 to 2, got \"" + v + "\""));
      reactionGiven = ok;
    } else if (name == "--aim-noise") {
      ok = r.value(v) && ((parseNumber(v, out.aimNoise) && out.aimNoise >= 0 && out.aimNoise <= 90) ||
                          r.fail("--aim-noise needs a number of degrees from 0 to 90, got \"" + v + "\""));
      aimGiven = ok;
    } else if (name == "--record") {
      ok = r.nonEmpty(out.record, "a path");
    } else if (name == "--scene") {
      ok = r.nonEmpty(out.scene, "a scene name or a build index");
    } else if (name == "--seconds") {
      double s = 0;
      ok = r.seconds(s);
      if (ok) out.seconds = s;
    } else if (name == "--frames") {
      std::uint64_t n = 0;
      ok = r.count(n, "frames");
      if (ok) out.frames = n;
    } else if (name == "--fps") {
      ok = r.rate(out.fps);
    } else if (name == "--prefs") {
      ok = r.nonEmpty(out.prefs, "a path");
    } else if (name == "--project") {
      ok = r.nonEmpty(out.project, "a path");
    } else if (name == "--input") {
      ok = r.nonEmpty(out.input, "a path");
    } else if (name == "--dump") {
      ok = r.nonEmpty(out.dump, "a path");
    } else if (name == "--adverts") {
      // Parsed here just to check it; the text is what gets stored. runGame parses it again and
      // dereferences the result without a test, so a RunOptions filled in by other code must also
      // hold text that parses.
      ok = r.value(out.adverts) &&
           (AdvertReadiness::parse(out.adverts).has_value() ||
            r.fail("--adverts needs always, never or \"every N\" (N seconds above 0), got \"" + out.adverts +
                   "\""));
    } else {
      ok = r.unknown();
    }
    // The first bad option ends the parse, so `error` describes that one and later words are not
    // looked at.
    if (!ok) return false;
  }
  if (out.campaign && !out.bot) {
    error = "--campaign needs --bot";
    return false;
  }
  // This looks at the value, not at whether the option was typed, so an explicit --pace 0 passes
  // without --bot.
  if (out.pace > 0 && !out.bot) {
    error = "--pace needs --bot";
    return false;
  }
  // A script or a bot would drive the same game as the novice. When both are given with --novice,
  // the message names --bot.
  if (out.novice && (out.bot || !out.input.empty())) {
    error = std::string("--novice and ") + (out.bot ? "--bot" : "--input") +
            " cannot be used together: one player at a time";
    return false;
  }
  if ((reactionGiven || aimGiven) && !out.novice) {
    error = std::string(reactionGiven ? "--reaction" : "--aim-noise") + " needs --novice";
    return false;
  }
  if (out.novice && !out.record.empty()) {
    error = "--record writes a run script, which has no touches: the novice's run cannot be recorded";
    return false;
  }
  if (out.campaign && !out.scene.empty()) {
    error = "--campaign starts at the splash; it takes no --scene";
    return false;
  }
  if (out.bot && !out.input.empty()) {
    error = "--bot and --input cannot be used together: one player at a time";
    return false;
  }
  if (out.seconds && out.frames) {
    error = "--seconds and --frames cannot be used together";
    return false;
  }
  // The limit is needed for --seconds alone, because that product is later rounded to a whole
  // number; --frames is already a count. For example, 1e8 s at 10000 fps is exactly 1e12 frames
  // and passes, while 1e9 s gives 1e13 and is refused.
  if (out.seconds && *out.seconds * out.fps > kMaxRunFrames) {
    error = "--seconds " + shortNumber(*out.seconds) + " at " + shortNumber(out.fps) + " fps is " +
            shortNumber(*out.seconds * out.fps) + " frames, more than the " + shortNumber(kMaxRunFrames) +
            " a run may have";
    return false;
  }
  return true;
}

// Expects options that passed parseRunOptions. Returns 2 for bad input, which includes a
// controller that turns out broken during the run, 1 for an output that may not or cannot be
// written, and 0 otherwise. Everything that can be refused early is checked before the first
// frame.
int runGame(const RunOptions& o, std::ostream& out, std::ostream& err) {
  Log::setEcho(!o.quiet);
  // Controllers load with the scenes that use them, the first one included.
  const std::size_t controllerFaultsBefore = sharedControllerFaults().size();
  registerRuntimeClasses();

  // Whether this pointer is null decides later if a script drives the run.
  std::unique_ptr<ScriptPlayer> player;
  if (!loadScriptFor("run", o.input, player, err)) return 2;

  ProjectSettings project;
  if (!loadProjectFor("run", o.project, project, err)) return 2;

  // Settle which scene to start in before anything runs.
  const SceneEntry* entry = nullptr;
  int buildIndex = -1;
  // Stays 0 when no scene was named, which makes the empty option mean build index 0.
  std::uint64_t index = 0;
  // Text that parses as a whole number is taken as a build index, so --scene 3 picks the fourth
  // entry of the build order even if a scene were called "3".
  if (o.scene.empty() || parseCount(o.scene, index)) {
    // Also covers an empty build order: index 0 is then not below size 0, and the run ends here
    // instead of reading past the end.
    if (index >= project.buildOrder.size()) {
      err << "prowl run: there is no scene at build index " << index << " (the project's build order has "
          << plural(project.buildOrder.size(), "scene") << ")\n";
      return 2;
    }
    buildIndex = static_cast<int>(index);
    // Points into `project`, which has to stay alive and unchanged while `entry` is in use.
    entry = &project.buildOrder[index];
  } else {
    entry = project.find(o.scene);
    if (!entry) {
      err << "prowl run: the project has no scene \"" << o.scene << "\"\n";
      return 2;
    }
    buildIndex = project.buildIndexOf(o.scene);
  }
  // The novice only plays: it would wait out the run at the front end.
  if (o.novice && !findLevelObjective(entry->name)) {
    err << "prowl run: the novice plays a level (--scene Level01 to Level40), not \"" << entry->name
        << "\"\n";
    return 2;
  }

  // The loader can report several faults, and each is printed, so a broken scene file can be
  // mended in one go.
  std::vector<SceneError> errors;
  std::unique_ptr<Scene> first =
      loadSceneFile(project.resolve(entry->file), entry->name, buildIndex, project, errors);
  if (!first) {
    for (const SceneError& e : errors) err << e.text() << "\n";
    err << "prowl run: scene \"" << entry->name << "\" has " << plural(errors.size(), "error") << "\n";
    return 2;
  }

  RuntimeOptions runtimeOptions;
  // A campaign empties its store further down. Without --prefs it therefore gets an empty path,
  // which keeps the store in memory, and not the default file, where a person's own progress would
  // be wiped.
  if (o.campaign)
    runtimeOptions.prefsFile = o.prefs.empty() ? std::filesystem::path() : std::filesystem::path(o.prefs);
  else
    runtimeOptions.prefsFile =
        o.prefs.empty() ? PreferenceStore::defaultPath() : std::filesystem::path(o.prefs);
  // Refused before the run rather than after it, so a wrong path costs nothing.
  FileWriteRules own;
  // Copies the path while runtimeOptions still has it; the options are moved into the runtime
  // below. The same rules serve the check before the run and the writes after it.
  own.protect.push_back(runtimeOptions.prefsFile);
  // Tells whether two paths lead to one file. Comparing canonical forms also works for a file that
  // does not exist yet, and equivalent() catches one existing file reached by two names, such as a
  // hard link. Errors go to `ec`, so nothing throws, and an empty path matches nothing.
  auto same = [](const std::string& a, const std::string& b) {
    std::error_code ec;
    return !a.empty() && !b.empty() &&
           (fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec) || fs::equivalent(a, b, ec));
  };
  for (const auto& [what, path] : {std::pair{"dump", &o.dump}, std::pair{"recording", &o.record}}) {
    if (path->empty()) continue;
    std::string why = refuseTarget(*path, own);
    // The run's own inputs would be gone after it.
    if (why.empty() && same(*path, o.input)) why = "is the run script this run plays";
    // `what` is a plain character pointer, so it is turned into a string to compare text and not
    // addresses. Testing the dump against the recording is enough, as the relation is the same
    // both ways round.
    if (why.empty() && what == std::string("dump") && same(*path, o.record)) why = "is also the recording";
    if (!why.empty()) {
      err << "prowl run: will not write the " << what << " to " << *path << ": it " << why << "\n";
      return 1;
    }
  }
  runtimeOptions.adverts.readiness = *AdvertReadiness::parse(o.adverts);
  GameRuntime runtime(project, std::move(runtimeOptions));
  // A headless run has nobody to hear the mix; voices still keep their time.
  runtime.audio().setUnheard(true);
  // Nor anything that draws the bodies.
  runtime.animation().setPosing(false);
  Engine& engine = runtime.engine();
  if (o.campaign) {
    // A campaign starts from nothing unlocked. The file is emptied through
    // the store, never deleted: another copy of the game may have it open.
    std::string error;
    // Has to come before activate(), so that the first scene starts with the store already empty.
    if (!engine.prefs().clear(error)) {
      err << "prowl run: the campaign needs an empty store: " << error << "\n";
      return 2;
    }
  }
  // Hands the scene over to the engine; `first` is null from here on.
  engine.activate(std::move(first));

  std::unique_ptr<Bot> bot;
  if (o.bot) bot = std::make_unique<Bot>(o.campaign, o.pace);
  // The novice reads the words on the screen, so it needs the game's font.
  Font font;
  // Declared after the runtime and the font, so it is destroyed before both; its constructor is
  // given the font and the runtime's pointers.
  std::unique_ptr<NovicePlayer> novice;
  if (o.novice) {
    std::string error;
    if (!font.load(fontFile("DejaVuSans.ttf"), 16, error, fontFile("forkawesome-webfont.ttf"))) {
      err << "prowl run: the novice cannot read the screen: " << error << "\n";
      return 2;
    }
    novice = std::make_unique<NovicePlayer>(*o.novice, o.reaction, o.aimNoise, runtime.pointers(), font);
  }
  // Any kind of player gets a tally. A run with nobody playing has no "bot" section in its dump.
  const bool tallied = bot || player || novice;
  // Only a dump (or its hash) reads the ground figures.
  LevelTally tally(!o.dump.empty() || o.hash);
  if (tallied) Report::add("bot", [&tally](JsonWriter& w, Engine&) { tally.write(w); });
  // The registered writer holds a reference to `tally`, a local, so it must be gone before `tally`
  // is. Declared after it, this guard is destroyed first and covers each way out below, the early
  // return on a failed dump included. It also keeps the section in place while the dump is made.
  struct Unregister {
    bool on;
    ~Unregister() {
      if (on) Report::remove("bot");
    }
  } unregister{tallied};

  std::string recording;
  // Commands of the script that are due, in the order the player applies them.
  std::size_t scriptNext = 0;
  // Slack for times written with few digits. At 60 fps frame 40 is at 0.66666..., and a script
  // line saying 0.6666666667 lies about 3e-11 above it; without the slack it would be recorded one
  // frame late.
  constexpr double kDue = 1e-9;

  // The campaign is tested first because it also has the bot set and would otherwise get the
  // shorter bot default.
  const double defaultSeconds = o.campaign          ? kDefaultCampaignSeconds
                                : o.bot || o.novice ? kDefaultBotSeconds
                                                    : kDefaultRunSeconds;
  // An explicit frame count wins. Seconds are rounded, not cut off, because the product can land
  // just under a whole number: 0.29 s at 100 fps comes out as 28.999999999999996 and must give 29
  // frames, not 28.
  const std::uint64_t frames =
      o.frames ? *o.frames
               : static_cast<std::uint64_t>(std::llround(o.seconds.value_or(defaultSeconds) * o.fps));
  const double delta = 1.0 / o.fps;
  // Counts finished frames and so is also the index of the next one.
  std::uint64_t ran = 0;
  // A broken controller leaves its characters frozen: such a run shows
  // nothing worth its time, so it stops at the first one.
  auto controllersBroken = [&] { return sharedControllerFaults().size() != controllerFaultsBefore; };
  // Tested before each frame, so a quit or a controller fault lets the current frame finish, and a
  // fault raised while the first scene was activated stops the run with no frame run.
  while (ran < frames && !engine.quitRequested() && !controllersBroken()) {
    // Divided out of the frame index each time, not summed from `delta`, so rounding errors do not
    // pile up over a long run.
    const double now = static_cast<double>(ran) / o.fps;
    if (player) {
      if (!o.record.empty()) {
        const auto& list = player->script().commands;
        while (scriptNext < list.size() && list[scriptNext].time <= now + kDue) {
          // Works on a copy, since the player still needs its own list. The time becomes that of
          // the frame in which the command takes effect: at 60 fps a command at 0.02 s is not due
          // at frame 1 (0.0167) and is recorded at frame 2 (0.0333).
          ScriptCommand c = list[scriptNext++];
          c.time = now;
          recording += scriptLine(c) + "\n";
        }
      }
      // Input goes in before engine.frame(), so the frame about to run already sees it.
      player->apply(engine, now);
      for (const std::string& name : player->takeCaptures())
        Log::info("capture " + name + ": there is no window to draw it in a headless run");
    }
    if (bot) {
      // Leaves before this frame is run or counted, so `ran` still holds the frames really done.
      if (bot->finished()) break;
      std::vector<ScriptCommand> commands = bot->decide(engine, now);
      if (!commands.empty()) {
        // Has to come before the commands are moved into the player below.
        for (const ScriptCommand& c : commands) recording += scriptLine(c) + "\n";
        // The bot acts through the same player class as a script file, so its recorded lines go
        // through the same code when they are played back with --input.
        ScriptPlayer hands(Script{"bot", std::move(commands)});
        hands.apply(engine, now);
      }
    }
    if (novice) {
      if (novice->finished()) break;
      // The novice acts by itself and yields no script commands, so nothing is added to the
      // recording here.
      novice->frame(engine, now);
    }
    engine.frame(delta);
    // After the frame, so the tally sees the state that this frame's input led to.
    if (tallied) tally.observe(engine);
    ++ran;
  }

  // The end time comes from the frames really run, so commands cut off by an early stop are warned
  // about as well. These warnings ignore --quiet.
  if (player)
    for (const std::string& line : player->unplayed(static_cast<double>(ran) / o.fps))
      err << "prowl run: warning: " << line << "\n";
  if (!o.quiet)
    err << "prowl run: " << ran << " frames at " << o.fps << " fps, ended in scene \""
        << engine.scene().name() << "\" (build index " << engine.scene().buildIndex() << ")\n";
  if (bot || novice) {
    err << "prowl run: the " << (bot ? "bot" : "novice") << "'s levels:\n";
    tally.print(err);
  }

  // A broken controller does not skip the outputs: the recording, hash and dump are still made
  // from the state reached. A write that fails after it turns the status into 1.
  int status = 0;
  if (controllersBroken()) {
    const auto& list = sharedControllerFaults();
    // Starts at the count taken on entry, because the fault list is shared and may already hold
    // entries from before this run.
    for (std::size_t i = controllerFaultsBefore; i < list.size(); ++i) err << list[i].text() << "\n";
    err << "prowl run: an animation controller has " << plural(list.size() - controllerFaultsBefore, "error")
        << "; the run stopped after frame " << ran << "\n";
    status = 2;
  }
  if (!o.record.empty()) {
    std::string error;
    // The first line is a script comment, so the file can be given to --input as it is. It is
    // written even when no command was recorded.
    if (!writeWholeFile(o.record, "# recorded by prowl run\n" + recording, error, own)) {
      err << "prowl run: cannot write the recording: " << error << "\n";
      status = 1;
    }
  }
  if (!o.dump.empty() || o.hash) {
    // Made once and used for both outputs, so the hash and the dump file describe the same state.
    const std::string dump = dumpJson(engine, {ran, o.fps});
    if (o.hash) {
      // Room enough: 12 characters of label, 16 hex digits, a newline and the closing zero make
      // 30. The digits are padded with zeros, so the line has the same length for every hash.
      char line[40];
      std::snprintf(line, sizeof line, "state hash: %016llx\n",
                    static_cast<unsigned long long>(stateHash(engine, dump)));
      // The hash goes to `out` while messages go to `err`, so two runs can be compared by their
      // standard output. It is printed before the dump is written and appears even if that write
      // fails.
      out << line;
    }
    std::string error;
    if (!o.dump.empty() && !writeWholeFile(o.dump, dump, error, own)) {
      err << "prowl run: cannot write the dump: " << error << "\n";
      return 1;
    }
  }
  return status;
}

}  // namespace prowl::app
