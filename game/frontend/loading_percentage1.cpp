#include "game/frontend/loading_percentage1.h"

#include "game/frontend/tapto_continue.h"

namespace prowl {

LoadingPercentage1::LoadingPercentage1() : LoadingLabel(TaptoContinue::async1) {}

}  // namespace prowl
