// Runs the built `prowl` program as a user runs it (no shell), for the tests
// of its commands.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace prowl::test {

struct BinaryResult {
  int exit = -1;  // 128 + the signal when one ended it
  std::string out, err;
};

struct BinaryEnv {
  std::vector<std::string> unset;  // names taken out of this process's environment
  std::vector<std::string> set;    // NAME=value added
  bool inScratch = false;          // start it in the scratch folder
  std::string program;             // another copy of the program; empty: the one built
  // Above 0: a program still running after this many seconds is killed and
  // the test fails, so a hang is a failure and not a stalled suite.
  double timeoutSeconds = 0;
};

// Runs `prowl args...` with standard input from /dev/null and both outputs
// caught in files under `scratch`. Its data folder (XDG_DATA_HOME) is
// scratch/data, so no run can touch a real preference store, and its
// pictures folder (XDG_PICTURES_DIR) scratch/pictures unless `env` names one.
BinaryResult runProwl(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                      const BinaryEnv& env = {});

std::string readWholeFile(const std::filesystem::path& file);

}  // namespace prowl::test
