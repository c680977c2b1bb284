/*
 * Hands the base label the shared missionLoad handle, null after a reset.
 */
#include "game/frontend/mission_loading_label.h"

#include "game/frontend/front_end_loads.h"

namespace prowl {

const LoadHandle* MissionLoadingLabel::watched() { return frontEndLoads(engine()).missionLoad.get(); }

}  // namespace prowl
