// The `prowl` program's commands, callable in-process by tests.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace prowl::app {

void printHelp(std::ostream& out);
// `args` excludes the program name. Returns the exit status.
int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace prowl::app
