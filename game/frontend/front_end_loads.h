// The front end's load handles of a run, which the loading labels watch and
// which outlive the scene that started them.
#pragma once

#include <memory>

#include "platform/core/engine.h"
#include "platform/core/load_handle.h"
#include "platform/core/session.h"

namespace prowl {

struct FrontEndLoads {
  // The mission load of the main menu's play button; none again whenever a
  // main menu starts, so a handle from an earlier visit never reaches its label.
  std::shared_ptr<LoadHandle> missionLoad;
  // The load of the splash screen's tap-to-continue button; never cleared.
  std::shared_ptr<LoadHandle> splashLoad;
};

inline FrontEndLoads& frontEndLoads(Engine& engine) { return engine.session().get<FrontEndLoads>(); }

}  // namespace prowl
