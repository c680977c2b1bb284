// Registers AnimalController, its fourteen kill counters for the run dump's
// "state" ("AnimalController.deerCounter" .. ".buffaloCounter") and the
// dump's "animals" section: an array, in scene order, of every wild animal in
// the running scene,
//
//   [{"path": "Herd/Zebra", "species": "Zebra", "dist": 12.5, "startAttack": true,
//     "deathBool": false, "route": {"p1": false, "p2": true, "p3": false,
//     "wp1": false, "wp2": false, "wp3": false, "wp4": false}}, ...]
//
// where "species" is the object's name when it is one of the species the game
// knows, and null otherwise (a misnamed animal has no flee point and no
// counter). Calling it again changes nothing.
#pragma once

namespace prowl {

void registerAnimalClasses();

}  // namespace prowl
