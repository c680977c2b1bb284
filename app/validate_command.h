// `prowl validate`: checks scene, prefab and project files without running them.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace prowl::app {

void printValidateHelp(std::ostream& out);
// The words after "validate". 0 when every file is good, 1 when any has a
// fault (each printed to `err`), 2 on a usage error.
int validateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace prowl::app
