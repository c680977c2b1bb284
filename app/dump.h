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

// Writes through a temporary file beside `path` and a rename, so a reader
// sees the old file or the whole new one, never a torn one. False with
// `error` set when it cannot.
bool writeFileAtomically(const std::string& path, std::string_view contents, std::string& error);

}  // namespace prowl::app
