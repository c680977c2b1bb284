#pragma once

namespace prowl {

// The scenery props: the flying cableway and the trigger-driven effects.
void registerSceneryClasses();

}  // namespace prowl
