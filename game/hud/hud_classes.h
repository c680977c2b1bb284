// The in-level HUD's own behaviours: the objective card, the vital cards'
// low warning and the drink button that shows only at the water.
#pragma once

namespace prowl {

void registerHudClasses();

}  // namespace prowl
