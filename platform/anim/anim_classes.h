// Registers the animation module's component classes.
#pragma once

namespace prowl {

void registerAnimationClasses();

}  // namespace prowl
