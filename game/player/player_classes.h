#pragma once

namespace prowl {

// Registers PlayerController and the run dump's "player" section: the
// animal tagged "target" (or, failing that, the first one), null when the
// scene has none.
//
//   {"path": "Player",
//    "bars": {"health": 0.98, "water": 0.97, "hunger": 0.98},
//    "values": {"health": 0.98, "water": 0.97, "hunger": 0.98},
//    "eatBool": false, "attackBool": false, "insideWaterBool": true,
//    "position": [x, y, z], "up": [x, y, z],
//    "heading": 30}
//
// "bars" is what the HUD shows (0..1), "values" the raw numbers that death
// is judged on; "heading" is the forward laid flat, in degrees clockwise
// from +z, 0 to under 360. A bar the scene left unset is written as null.
void registerPlayerClasses();

}  // namespace prowl
