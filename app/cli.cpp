/*
 * Picks the command named by the first argument, has its options parsed, runs it and hands back
 * the exit status. runCli wraps the error stream before calling dispatch, so messages from the
 * commands pass through the same filter as its own. Normal output is not filtered. Help for a
 * command is reached through that command's own branch.
 */
#include "app/cli.h"

#include <cstdio>
#include <ostream>
#include <streambuf>

#include "app/play_command.h"
#include "app/run_command.h"
#include "app/soak_command.h"
#include "app/validate_command.h"

namespace prowl::app {
namespace {

// Every message may quote a word the user gave (an option, a path, a scene
// name, a line of a file); a control character in it would reach the
// terminal as a command, so each is shown as \xNN and only line ends pass.
class PrintableBuffer : public std::streambuf {
 public:
  // The target buffer is borrowed and has to outlive this one.
  explicit PrintableBuffer(std::streambuf* to) : to_(to) {}

 protected:
  // No put area is set up, so characters written to the stream arrive here one at a time and
  // nothing is held back unfiltered.
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    // Made unsigned before comparing: where char is signed, bytes from 0x80 up would be negative
    // and pass for control characters. As it is they go through unchanged, which keeps UTF-8 text
    // readable.
    const auto c = static_cast<unsigned char>(traits_type::to_char_type(ch));
    // An escape character, 0x1b, comes out as the four characters \x1B. Tabs and carriage returns
    // are replaced too.
    if ((c < 0x20 && c != '\n') || c == 0x7f) {
      char hex[8];
      const int n = std::snprintf(hex, sizeof hex, "\\x%02X", c);
      // A short write is reported as end of file, which marks the stream as failed.
      return to_->sputn(hex, n) == n ? ch : traits_type::eof();
    }
    return to_->sputc(static_cast<char>(c));
  }
  int sync() override { return to_->pubsync(); }

 private:
  std::streambuf* to_;
};

// Declared ahead because runCli, outside the unnamed namespace, calls it before its body appears.
int dispatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace

void printHelp(std::ostream& out) {
  out << "usage: prowl COMMAND [options]\n"
         "\n"
         "Prowl, a small 3D hunting game.\n"
         "\n"
         "commands:\n"
         "  play      play the game in a window, in real time, with sound; without a\n"
         "            display, mission 1 is played headless by the bot instead\n"
         "  run       run the game headless at a fixed frame rate, optionally playing\n"
         "            a run script and writing a JSON dump of the end state\n"
         "  validate  check scene, prefab and project files and print every fault\n"
         "  soak      the bot plays the campaign several laps in one game and reports\n"
         "            whether memory or the fixed-step time grew from lap to lap\n"
         "  version   print the version (also: --version)\n"
         "  help      show this help (also: -h, --help); 'prowl help COMMAND' shows\n"
         "            that command's help\n"
         "\n"
         "'prowl COMMAND --help' tells more about a command.\n"
         "\n"
         "exit status: 0 on success; 1 when a command's work failed (validate found\n"
         "faults, run could not write its dump, play could not open a window, soak\n"
         "saw growth); 2 on a usage error or bad input.\n";
}

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  PrintableBuffer buffer(err.rdbuf());
  std::ostream shown(&buffer);
  const int status = dispatch(args, out, shown);
  // Flushed while the buffer still exists; sync passes the flush on to the real stream.
  shown.flush();
  return status;
}

namespace {

int dispatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // A missing command is a usage error, so the help goes to the error stream with status 2. Help
  // that was asked for goes to normal output with status 0.
  if (args.empty()) {
    printHelp(err);
    return 2;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "version" || command == "--version") {
    out << "prowl " << PROWL_VERSION << "\n";
    return 0;
  }
  if (command == "help" || command == "-h" || command == "--help") {
    // `prowl help run` is `prowl run --help`, so the two can never differ.
    if (rest.empty() || rest[0] == "help" || rest[0] == "-h" || rest[0] == "--help") {
      printHelp(out);
      return 0;
    }
    if (rest[0] == "version" || rest[0] == "--version") {
      out << "usage: prowl version\n\nPrints the version of the program.\n";
      return 0;
    }
    // A new command has to be named here as well as given a branch below, or help for it reports
    // that there is no such command.
    if (rest[0] != "run" && rest[0] != "play" && rest[0] != "validate" && rest[0] != "soak") {
      err << "prowl help: no command \"" << rest[0] << "\" (try: prowl --help)\n";
      return 2;
    }
    // Goes one level deep: the name is one of the four just checked, so the call ends in that
    // command's branch.
    return dispatch({rest[0], "--help"}, out, err);
  }
  if (command == "run") {
    RunOptions options;
    std::string error;
    // Bad options end with status 2 before anything runs; otherwise the status is what the command
    // itself returns.
    if (!parseRunOptions(rest, options, error)) {
      err << "prowl run: " << error << "\n(try: prowl run --help)\n";
      return 2;
    }
    if (options.help) {
      printRunHelp(out);
      return 0;
    }
    return runGame(options, out, err);
  }
  if (command == "play") {
    PlayOptions options;
    std::string error;
    if (!parsePlayOptions(rest, options, error)) {
      err << "prowl play: " << error << "\n(try: prowl play --help)\n";
      return 2;
    }
    if (options.help) {
      printPlayHelp(out);
      return 0;
    }
    return playGame(options, out, err);
  }
  // Gets the raw arguments, so its options and its --help are handled inside the command, unlike
  // the others here.
  if (command == "validate") return validateCommand(rest, out, err);
  if (command == "soak") {
    SoakOptions options;
    std::string error;
    if (!parseSoakOptions(rest, options, error)) {
      err << "prowl soak: " << error << "\n(try: prowl soak --help)\n";
      return 2;
    }
    if (options.help) {
      printSoakHelp(out);
      return 0;
    }
    return soakGame(options, out, err);
  }
  err << "prowl: unknown command \"" << command << "\" (try: prowl --help)\n";
  return 2;
}

}  // namespace

}  // namespace prowl::app
