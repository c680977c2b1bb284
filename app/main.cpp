/*
 * Hands the command line to runCli and exits with its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"

int main(int argc, char** argv) {
  // With argc 0 nothing is skipped, so the range is empty, not reversed.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return prowl::app::runCli(args, std::cout, std::cerr);
}
