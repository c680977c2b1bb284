// The fourteen kill counters of a run: shared by every animal, set back to
// zero whenever an animal is created (so each level counts from zero), and
// kept in the engine's session, so they outlive the scene that counted them.
#pragma once

#include <array>
#include <cstddef>

#include "game/animals/species.h"
#include "platform/core/engine.h"
#include "platform/core/session.h"

namespace prowl {

struct KillCounters {
  // Indexed by Kill; the None entry stays 0 (an animal no counter is kept for).
  std::array<int, kKillKinds> byKind{};

  [[nodiscard]] int of(Kill k) const { return byKind[static_cast<std::size_t>(k)]; }
  void count(Kill k) {
    if (k != Kill::None) ++byKind[static_cast<std::size_t>(k)];
  }
  void reset() { byKind.fill(0); }
};

inline KillCounters& killCounters(Engine& engine) { return engine.session().get<KillCounters>(); }

}  // namespace prowl
