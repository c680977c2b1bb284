// `prowl soak`: the bot plays the campaign again and again in one running
// game, to show whether memory or frame work creeps up over a long session.
//
// It runs the same game as `prowl run --bot --campaign` (the runtime, the
// bot and its hands), lap after lap: the first lap starts at the splash, the
// later ones at the main menu with progress wiped, so each lap plays the same
// missions. Per lap it prints the resident memory and the time the fixed
// steps of a frame took; at the end it compares the last lap with the first.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace prowl::app {

struct SoakOptions {
  int laps = 3;
  int levels = 40;  // missions per lap, from mission 1
  double fps = 60;
  // Growth from the first lap to the last that still passes, in percent.
  double memoryTolerance = 10;
  double stepTolerance = 25;
  // Off ("--step-tolerance off"): the step times are printed but not judged,
  // for runs on a machine whose load says nothing about the game.
  bool judgeStepTime = true;
  std::string project;  // empty: the content folder's project file
  bool quiet = true;    // log lines are not echoed unless --verbose
  bool help = false;
};

// What the comparison of the first and the last lap looks at.
struct LapFigures {
  int levels = 0;       // missions played
  long memoryKiB = 0;   // resident memory at the end of the lap
  double stepMean = 0;  // mean fixed-step time per frame, in seconds
};

struct SoakVerdict {
  double memoryGrowth = 0, stepGrowth = 0;  // percent, first lap to last
  // What grew beyond its tolerance or fell short, comma-separated; empty
  // when the soak passes.
  std::string failed;
  [[nodiscard]] bool passed() const { return failed.empty(); }
};

// The judgement of a soak from its first and last laps' figures.
SoakVerdict judgeSoak(const LapFigures& first, const LapFigures& last, const SoakOptions& options);

// Reads the words after "soak". False, with a message in `error`, on a usage error.
bool parseSoakOptions(const std::vector<std::string>& args, SoakOptions& out, std::string& error);
void printSoakHelp(std::ostream& out);
// The exit status: 0 when nothing grew beyond its tolerance, 1 when something
// did or a lap could not be finished, 2 on a bad project or scene file.
int soakGame(const SoakOptions& options, std::ostream& out, std::ostream& err);

}  // namespace prowl::app
