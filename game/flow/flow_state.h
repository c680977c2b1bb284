// The game-state flags and the in-level menus' load handle of a run. They
// outlive scene loads (a lost level's GameOver stays raised until the next
// level's flow manager lowers it) and live in the engine's session, so a new
// engine starts with every flag lowered and no handle.
#pragma once

#include <memory>

#include "platform/core/engine.h"
#include "platform/core/load_handle.h"
#include "platform/core/session.h"

namespace prowl {

struct FlowState {
  bool gameOver = false;
  bool levelCleared = false;
  bool gamePaused = false;
  // The next pause's one-time actions are still due.
  bool pauseOnce = false;
  // The last load an in-level menu action started; the level's loading label
  // shows it, and the next level's menu actions clear it when they start.
  std::shared_ptr<LoadHandle> levelLoad;
};

inline FlowState& flowState(Engine& engine) { return engine.session().get<FlowState>(); }

}  // namespace prowl
