// A mission's objective in words, for the briefing card and the loading
// screen: "Hunt 2 stags", "Hunt 1 zebra and 1 stag".
#pragma once

#include <string>

#include "game/animals/level_objectives.h"

namespace prowl {

// The objective of a level, every goal in the order the level lists it; an
// upper limit is told as something to spare ("spare the sheep: 2 at most").
[[nodiscard]] std::string goalInWords(const LevelObjective& level);
// The same for mission 1 to 40; empty for any other number.
[[nodiscard]] std::string missionGoalInWords(int mission);

}  // namespace prowl
