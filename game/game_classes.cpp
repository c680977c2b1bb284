#include "game/game_classes.h"

#include "game/flow/flow_classes.h"
#include "game/frontend/frontend_classes.h"

namespace prowl {

void registerGameClasses() {
  registerFlowClasses();
  registerFrontendClasses();
}

}  // namespace prowl
