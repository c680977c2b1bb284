/*
 * Plays the game headless with a bot for a number of laps in one process and compares the first
 * lap's figures with the last's. The laps share one runtime, which soakGame drives frame by frame:
 * the bot decides, its commands are applied, then the engine advances by a fixed delta. A
 * StepClock registered with the engine timestamps the fixed steps, so that each frame's step work
 * can be added to the current Lap. After the last lap judgeSoak turns the two sets of figures into
 * a verdict, which decides the exit status.
 */
#include "app/soak_command.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>

#include "app/bot.h"
#include "app/command_support.h"
#include "app/game_runtime.h"
#include "app/option_reader.h"
#include "app/run_command.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/script.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_file.h"

namespace prowl::app {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Added after every system of the runtime, so its step comes last in each
// fixed step and marks the moment the frame's step work has been done.
class StepClock final : public EngineSystem {
 public:
  // Each step overwrites the time, so after a frame it holds the end of that frame's last step. A
  // frame without a step leaves the old time in place, which is why callers must compare `steps`
  // first.
  void step(double) override {
    ++steps;
    lastStepEnd = SteadyClock::now();
  }
  std::uint64_t steps = 0;
  SteadyClock::time_point lastStepEnd;
};

struct Lap {
  int levels = 0;  // missions begun
  std::uint64_t frames = 0;
  double wallSeconds = 0;
  long memoryKiB = 0;  // at the end of the lap
  // Fixed-step work per frame, over frames that ran a step while no scene
  // was loading (a load's work shares the frame and would be counted too).
  std::uint64_t steppedFrames = 0;
  // Both in seconds; the report multiplies by 1e3 for milliseconds.
  double stepSum = 0, stepMax = 0;
  [[nodiscard]] double stepMean() const {
    return steppedFrames ? stepSum / static_cast<double>(steppedFrames) : 0;
  }
};

// The pattern may use at most three conversions, all for doubles, so integers must be converted
// before the call. Unused arguments are ignored, and text beyond 127 characters is cut off.
std::string format(const char* pattern, double a, double b = 0, double c = 0) {
  char text[128];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return text;
}

// Pads to two digits, 6 giving "Level06", the same form isLevel accepts.
std::string levelName(int mission) {
  char name[24];
  std::snprintf(name, sizeof name, "Level%02d", mission);
  return name;
}

// "Level07" passes; "Level7" and "Level100" fail on length. The casts are needed because isdigit
// is undefined for negative char values.
bool isLevel(std::string_view scene) {
  return scene.size() == 7 && scene.rfind("Level", 0) == 0 &&
         std::isdigit(static_cast<unsigned char>(scene[5])) &&
         std::isdigit(static_cast<unsigned char>(scene[6]));
}

// From 200 to 230 gives 15; a shrinking figure gives a negative result. A first figure of 0 yields
// 0 instead of a division by zero, so it can't fail a tolerance.
double growthPercent(double first, double last) { return first > 0 ? (last - first) / first * 100 : 0; }

LapFigures figuresOf(const Lap& lap) { return {lap.levels, lap.memoryKiB, lap.stepMean()}; }

}  // namespace

// Growth must exceed its tolerance to fail: with a tolerance of 10, exactly 10% still passes. Step
// growth is computed even when it is not judged, because the report prints it.
SoakVerdict judgeSoak(const LapFigures& first, const LapFigures& last, const SoakOptions& o) {
  SoakVerdict v;
  v.memoryGrowth = growthPercent(static_cast<double>(first.memoryKiB), static_cast<double>(last.memoryKiB));
  v.stepGrowth = growthPercent(first.stepMean, last.stepMean);
  auto add = [&v](const std::string& what) { v.failed += (v.failed.empty() ? "" : ", ") + what; };
  if (v.memoryGrowth > o.memoryTolerance) add(format("memory grew %.1f%%", v.memoryGrowth));
  if (o.judgeStepTime && v.stepGrowth > o.stepTolerance)
    add(format("the mean step time grew %.1f%%", v.stepGrowth));
  // Guards against comparing laps of unequal work, such as one that ended after 38 of 40 missions.
  if (first.levels != o.levels || last.levels != o.levels) add("a lap did not play every mission");
  return v;
}

// The defaults in this text are written out by hand and must be kept in step with the initialisers
// in SoakOptions.
void printSoakHelp(std::ostream& out) {
  out << "usage: prowl soak [options]\n"
         "\n"
         "The bot plays the campaign lap after lap in one running game, headless and as\n"
         "fast as the machine allows: the first lap from the splash, each later lap\n"
         "from the main menu with the progress wiped (the store is kept in memory).\n"
         "After each lap it prints the resident memory (VmRSS) and the mean and the\n"
         "longest time one frame's fixed steps took (frames that ran at least one step\n"
         "while no scene was loading); at the end it compares the last lap with the\n"
         "first.\n"
         "\n"
         "options:\n"
         "  --laps N               laps to play (default: 3)\n"
         "  --levels N             missions per lap, 1 to N (default: 40)\n"
         "  --fps F                frames per second of run time (default: 60)\n"
         "  --memory-tolerance P   growth of memory from the first lap to the last\n"
         "                         that still passes, in percent (default: 10)\n"
         "  --step-tolerance P     the same for the mean step time (default: 25);\n"
         "                         off prints the step times without judging them\n"
         "  --project PATH         the project file (default: "
      << defaultProject()
      << ")\n"
         "  --verbose              echo the game's log lines to stderr\n"
         "  -h, --help             show this help\n"
         "\n"
         "exit status: 0 when nothing grew beyond its tolerance; 1 when something did,\n"
         "or a lap could not be finished; 2 on a usage error or a bad project or scene\n"
         "file.\n";
}

// Stops at the first bad option, leaving earlier ones already written to `out`, so the caller must
// discard it on false. A repeated option overwrites the earlier value.
bool parseSoakOptions(const std::vector<std::string>& args, SoakOptions& out, std::string& error) {
  OptionReader r(args, error);
  while (r.next()) {
    const std::string& name = r.name();
    auto count = [&](int& dst, int low, int high) {
      std::string v;
      std::uint64_t n = 0;
      if (!r.value(v)) return false;
      // The range is tested on the 64-bit value, before the cast, so a huge number can't wrap into
      // a valid int.
      if (!parseCount(v, n) || n < static_cast<std::uint64_t>(low) || n > static_cast<std::uint64_t>(high))
        return r.fail(name + " needs a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high) + ", got \"" + v + "\"");
      dst = static_cast<int>(n);
      return true;
    };
    auto percent = [&](double& dst) {
      std::string v;
      // parseNumber writes straight into the option, so the range check follows it. A NaN fails
      // the check too, since it compares false with 0.
      return r.value(v) && ((parseNumber(v, dst) && dst >= 0) ||
                            r.fail(name + " needs a percentage of 0 or more, got \"" + v + "\""));
    };
    bool ok = true;
    if (name == "-h" || name == "--help") {
      ok = r.flag(out.help);
    } else if (name == "--verbose") {
      bool verbose = false;
      ok = r.flag(verbose);
      out.quiet = !verbose;
    } else if (name == "--laps") {
      ok = count(out.laps, 1, 1000);
    } else if (name == "--levels") {
      ok = count(out.levels, 1, 40);
    } else if (name == "--fps") {
      std::string v;
      ok = r.value(v) && ((parseNumber(v, out.fps) && out.fps > 0) ||
                          r.fail("--fps needs a number above 0, got \"" + v + "\""));
    } else if (name == "--memory-tolerance") {
      ok = percent(out.memoryTolerance);
    } else if (name == "--step-tolerance") {
      std::string v;
      ok = r.value(v);
      // Set on each occurrence, so "off" followed by a later "--step-tolerance 30" switches the
      // judging back on.
      out.judgeStepTime = v != "off";
      if (ok && out.judgeStepTime)
        ok = (parseNumber(v, out.stepTolerance) && out.stepTolerance >= 0) ||
             r.fail(name + " needs a percentage of 0 or more, or off, got \"" + v + "\"");
    } else if (name == "--project") {
      ok = r.nonEmpty(out.project, "a path");
    } else {
      ok = r.unknown();
    }
    if (!ok) return false;
  }
  return true;
}

int soakGame(const SoakOptions& o, std::ostream& out, std::ostream& err) {
  Log::setEcho(!o.quiet);
  registerRuntimeClasses();

  ProjectSettings project;
  if (!loadProjectFor("soak", o.project, project, err)) return 2;

  // Outlives the runtime, whose engine holds on to it.
  StepClock stepClock;
  RuntimeOptions runtimeOptions;  // no store file: the progress lives in memory
  runtimeOptions.adverts.readiness = *AdvertReadiness::parse("every 60");
  GameRuntime runtime(project, std::move(runtimeOptions));
  Engine& engine = runtime.engine();
  engine.addSystem(stepClock);
  // Declared after the runtime, so it is destroyed first and takes the clock out while the engine
  // still exists, on the early returns as well.
  struct Detach {
    Engine& engine;
    StepClock& clock;
    ~Detach() { engine.removeSystem(clock); }
  } detach{engine, stepClock};

  out << "prowl soak: " << o.laps << (o.laps == 1 ? " lap" : " laps") << " of missions 1 to " << o.levels
      << " at " << o.fps << " fps; memory at the start "
      << format("%.1f MiB", processMemoryKiB("VmRSS") / 1024.0) << "\n"
      << std::flush;

  // Game time per frame is fixed, 1/60 s at 60 fps, however long the frame really takes; that lets
  // the loop run flat out.
  const double delta = 1.0 / o.fps;
  // A lap that takes longer than this has stalled: the bot's own bound per level.
  const auto lapFrames =
      static_cast<std::uint64_t>(std::llround((o.levels * kDefaultBotSeconds + 600) * o.fps));
  // Reaching the mission after the last one wanted ends the lap: 5 levels stop at "Level06". With
  // 40 it stays empty and the bot's own finish ends the lap.
  const std::string endScene = o.levels < 40 ? levelName(o.levels + 1) : std::string();
  std::vector<Lap> laps;
  // Counts frames over all laps and is not reset, so the time given to the bot keeps rising with
  // the engine that lives on; lap.frames starts again from zero.
  std::uint64_t ran = 0;

  for (int lapIndex = 0; lapIndex < o.laps; ++lapIndex) {
    std::vector<SceneError> errors;
    // Swapped before the start, so that the menu already loads against an empty store. The first
    // lap has the runtime's own fresh store.
    if (lapIndex > 0) engine.setPreferences(std::make_unique<PreferenceStore>());
    if (!runtime.start(lapIndex == 0 ? "0" : "Menu", errors)) {
      for (const SceneError& e : errors) err << e.text() << "\n";
      err << "prowl soak: the first scene of a lap did not load\n";
      return 2;
    }
    Bot bot(true);
    Lap lap;
    // Only compared by address, to notice a scene change. Null at first, so the lap's opening
    // scene is examined as well.
    const Scene* seen = nullptr;
    std::string lastLevel;  // a level played again after a game over counts once
    const auto lapStart = SteadyClock::now();
    bool done = false;
    while (!done) {
      // With 40 levels at 60 fps the limit is (40 * 900 + 600) * 60 = 2,196,000 frames. Stopping
      // here skips the comparison altogether.
      if (lap.frames >= lapFrames || engine.quitRequested()) {
        err << "prowl soak: lap " << lapIndex + 1 << " did not finish; it stopped in scene \""
            << engine.scene().name() << "\" after " << lap.frames << " frames\n";
        return 1;
      }
      // Derived from the frame count rather than by summing delta, so rounding errors don't pile
      // up over millions of frames.
      const double now = static_cast<double>(ran) / o.fps;
      std::vector<ScriptCommand> commands = bot.decide(engine, now);
      if (!commands.empty()) {
        ScriptPlayer hands(Script{"bot", std::move(commands)});
        // Applied before engine.frame, so the frame about to run sees this decision's input.
        hands.apply(engine, now);
      }
      // Sampled before the frame, so the frame in which a load completes is still left out of the
      // step figures.
      const bool loading = engine.loading();
      const std::uint64_t stepsBefore = stepClock.steps;
      const auto frameStart = SteadyClock::now();
      engine.frame(delta);
      // Without a new step, lastStepEnd would predate frameStart and add a negative time.
      if (!loading && stepClock.steps > stepsBefore) {
        const double seconds = std::chrono::duration<double>(stepClock.lastStepEnd - frameStart).count();
        ++lap.steppedFrames;
        lap.stepSum += seconds;
        if (seconds > lap.stepMax) lap.stepMax = seconds;
      }
      ++lap.frames;
      ++ran;

      const Scene& scene = engine.scene();
      if (&scene != seen) {
        seen = &scene;
        // Tested before the counting branch, so the end scene is not counted as a mission begun.
        if (!endScene.empty() && scene.name() == endScene) {
          done = true;
        } else if (isLevel(scene.name()) && scene.name() != lastLevel) {
          // Other scenes leave lastLevel alone, so Level03, Menu, Level03 counts one mission.
          lastLevel = scene.name();
          ++lap.levels;
        }
      }
      if (bot.finished()) done = true;
    }
    lap.wallSeconds = std::chrono::duration<double>(SteadyClock::now() - lapStart).count();
    // Read at the lap's end, so whatever the game loads once and keeps during lap one is already
    // in the baseline.
    lap.memoryKiB = processMemoryKiB("VmRSS");
    laps.push_back(lap);
    out << "lap " << lapIndex + 1 << ": " << lap.levels << " levels, " << lap.frames << " frames ("
        << format("%.1f s of run time) in %.1f s; memory %.1f MiB; ", static_cast<double>(lap.frames) / o.fps,
                  lap.wallSeconds, lap.memoryKiB / 1024.0)
        << format("step time mean %.3f ms, max %.3f ms", lap.stepMean() * 1e3, lap.stepMax * 1e3) << " over "
        << lap.steppedFrames << " frames\n"
        << std::flush;
  }

  // Needs at least one lap, which the parser's range for --laps ensures. With exactly one, both
  // references name the same lap and the growth is 0.
  const Lap& first = laps.front();
  const Lap& last = laps.back();
  const SoakVerdict verdict = judgeSoak(figuresOf(first), figuresOf(last), o);
  // The patterns leave a parenthesis open that the following piece closes, so these pieces must be
  // changed together. The longest step time is shown for information and is not judged.
  out << "first lap vs last: memory "
      << format("%.1f -> %.1f MiB (%+.1f%%", first.memoryKiB / 1024.0, last.memoryKiB / 1024.0,
                verdict.memoryGrowth)
      << format(", tolerance %.0f%%); mean step time ", o.memoryTolerance)
      << format("%.3f -> %.3f ms (%+.1f%%", first.stepMean() * 1e3, last.stepMean() * 1e3, verdict.stepGrowth)
      << (o.judgeStepTime ? format(", tolerance %.0f%%); max step time ", o.stepTolerance)
                          : std::string(", not judged); max step time "))
      << format("%.3f -> %.3f ms\n", first.stepMax * 1e3, last.stepMax * 1e3);

  if (!verdict.passed()) {
    out << "soak: failed: " << verdict.failed << "\n";
    return 1;
  }
  out << "soak: passed\n";
  return 0;
}

}  // namespace prowl::app
