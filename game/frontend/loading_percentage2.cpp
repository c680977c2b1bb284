#include "game/frontend/loading_percentage2.h"

#include "game/flow/gamplaymanager.h"

namespace prowl {

LoadingPercentage2::LoadingPercentage2() : LoadingLabel(gamplaymanager::async1) {}

}  // namespace prowl
