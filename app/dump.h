// The end-of-run dump: the state of a finished headless run as JSON (the
// layout is in docs/run-dump.md).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace prowl {
class Engine;
}

namespace prowl::app {

struct RunSummary {
  std::uint64_t frames = 0;
  double fps = 0;
};

[[nodiscard]] std::string dumpJson(Engine& engine, const RunSummary& run);

}  // namespace prowl::app
