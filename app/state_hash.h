// A fingerprint of the whole game state at the end of a run: every object's
// place and switch, the run dump (flags, counters, stored keys, vitals,
// panels, labels, log). Two runs with the same inputs, store and build give
// the same hash; `prowl run --hash` prints it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/engine.h"

namespace prowl::app {

[[nodiscard]] std::uint64_t stateHash(Engine& engine, std::string_view dump);

}  // namespace prowl::app
