/*
 * Points the shared loading label at `levelLoad` in the flow state.
 */
#include "game/frontend/loading_percentage2.h"

#include "game/flow/flow_state.h"

namespace prowl {

const LoadHandle* LoadingPercentage2::watched() { return flowState(engine()).levelLoad.get(); }

}  // namespace prowl
