/*
 * Points the shared loading label at the splash screen's load handle.
 */
#include "game/frontend/loading_percentage1.h"

#include "game/frontend/front_end_loads.h"

namespace prowl {

const LoadHandle* LoadingPercentage1::watched() { return frontEndLoads(engine()).splashLoad.get(); }

}  // namespace prowl
