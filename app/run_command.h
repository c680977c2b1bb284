// `prowl run`: a headless run of the game at a fixed frame rate.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace prowl::app {

struct RunOptions {
  std::string scene;  // a project scene name or a build index; empty for index 0
  std::optional<double> seconds;
  std::optional<std::uint64_t> frames;
  double fps = 60;
  std::string prefs;                  // empty: the preference store's default file
  std::string project;                // empty: the content folder's project file
  std::string input;                  // run script, none when empty
  std::string dump;                   // dump file, none when empty
  std::string adverts = "every 180";  // house-advert readiness: always, never, every N
  std::string record;                 // where to write the run's inputs as a run script
  bool hash = false;                  // print the end state's hash
  bool bot = false;                   // a bot plays
  bool campaign = false;              // the bot plays every mission from the splash on
  double pace = 0;                    // seconds the bot holds each stick setting at least

  // The novice plays, with this seed; its seconds from a look to its hands
  // and its misreading of a bearing, in degrees at most.
  std::optional<std::uint64_t> novice;
  double reaction = 0.25;
  double aimNoise = 10;

  bool quiet = false;
  bool help = false;
};

constexpr double kDefaultRunSeconds = 10;
// Upper bounds of a bot's run when none is given.
constexpr double kDefaultBotSeconds = 900;
constexpr double kDefaultCampaignSeconds = 40 * 900;

// Reads the words after "run". False, with a message in `error`, on a usage error.
bool parseRunOptions(const std::vector<std::string>& args, RunOptions& out, std::string& error);
void printRunHelp(std::ostream& out);
// The exit status: 0 after the run, 1 when the dump cannot be written, 2 on a
// bad project, scene or script (every fault printed to `err`).
int runGame(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace prowl::app
