// Registers the game-flow classes (Menu, GameManager, LevelMenuActions), the
// four game-state flags for the run dump's "state" ("GameManager.GameOver",
// ".LevelCleared", ".GamePaused", ".PauseOnce"), and the dump's "panels"
// section: an array, in scene order, of every Menu in the running scene,
//
//   [{"path": "Canvas/PausePanel", "isOpen": true, "state": "Open", "takesInput": true}, ...]
//
// where "state" is layer 0's current state ("" without a machine) and
// "takesInput" whether a button on the panel would take a click now: the
// object is active and no group on it or above it turns input off. Calling
// it again changes nothing.
#pragma once

namespace prowl {

void registerFlowClasses();

}  // namespace prowl
