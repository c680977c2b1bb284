#include "game/game_classes.h"

#include "platform/core/class_registry.h"

namespace prowl {

void registerGameClasses() {}

}  // namespace prowl
