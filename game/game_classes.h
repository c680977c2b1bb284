// Registers every component class of the game with the class registry, so
// scene files can name them. The app and the tests call it once, before any
// scene is loaded; calling it again does nothing new.
#pragma once

namespace prowl {

void registerGameClasses();

}  // namespace prowl
