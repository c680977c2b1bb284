/*
 * Points the shared loading label at the main menu's mission load handle.
 */
#include "game/frontend/loading_percentage.h"

#include "game/frontend/front_end_loads.h"

namespace prowl {

const LoadHandle* LoadingPercentage::watched() { return frontEndLoads(engine()).missionLoad.get(); }

}  // namespace prowl
