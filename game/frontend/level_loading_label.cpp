/*
 * Points the shared loading label at the handle the in-level menu stores.
 */
#include "game/frontend/level_loading_label.h"

#include "game/flow/flow_state.h"

namespace prowl {

const LoadHandle* LevelLoadingLabel::watched() { return flowState(engine()).levelLoad.get(); }

}  // namespace prowl
