#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "platform/core/line_output.h"

int main(int argc, char** argv) {
  // Messages leave a line at a time, and go back to the plain stream (with
  // any part line written) before the standard streams are torn down.
  static prowl::LineOutputFor messages(std::cerr, STDERR_FILENO);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return prowl::app::runCli(args, std::cout, std::cerr);
}
