/*
 * Hands the base label the shared splashLoad handle, looked up at each call.
 */
#include "game/frontend/splash_loading_label.h"

#include "game/frontend/front_end_loads.h"

namespace prowl {

const LoadHandle* SplashLoadingLabel::watched() { return frontEndLoads(engine()).splashLoad.get(); }

}  // namespace prowl
