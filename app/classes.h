// Registers every component class the program can load: the app's demo
// classes, then the game's.
#pragma once

namespace prowl::app {

void registerAppClasses();

}  // namespace prowl::app
