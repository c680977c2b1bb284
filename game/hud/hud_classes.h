// The in-level HUD's own behaviours: the objective card, the vital cards'
// low warning, the action buttons that show when they apply (and their
// keys) and the drink button that shows only at the water.
#pragma once

namespace prowl {

void registerHudClasses();

}  // namespace prowl
