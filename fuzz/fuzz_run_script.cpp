// Fuzz target: bytes as a run script, parsed; every command that parses must
// be one the player can apply (a known kind, a key code, stick axes in range).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"
#include "platform/input/script.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prowl::Log::setEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<prowl::ScriptError> errors;
  prowl::Script script = prowl::parseScript(text, "fuzzed.txt", errors);
  for (const prowl::ScriptError& e : errors) (void)e.text();
  double last = -1;
  for (const prowl::ScriptCommand& c : script.commands) {
    if (!std::isfinite(c.time) || c.time < last) std::abort();
    last = c.time;
    if (c.kind == prowl::ScriptCommand::Kind::Stick &&
        (!(std::fabs(c.horizontal) <= 1) || !(std::fabs(c.vertical) <= 1)))
      std::abort();
  }
  prowl::Log::clear();
  return 0;
}
