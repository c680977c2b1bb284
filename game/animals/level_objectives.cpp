/*
 * Answers by linear search what a scene asks for and how fast its animals flee, and tests kill
 * counts against a level's goals.
 */
#include "game/animals/level_objectives.h"

namespace prowl {

const LevelObjective* findLevelObjective(std::string_view scene) {
  for (const LevelObjective& level : kLevelObjectives)
    if (level.scene == scene) return &level;
  return nullptr;
}

bool objectiveMet(const LevelObjective& level, const std::array<int, kKillKinds>& counts) {
  for (const Goal& g : level.goals) {
    if (g.kill == Kill::None) break;
    const int n = counts[static_cast<std::size_t>(g.kill)];
    if (n < g.atLeast) return false;
    // Level34 allows 2 sheep: n = 3 fails here, while an atMost of -1 skips the test.
    if (g.atMost >= 0 && n > g.atMost) return false;
  }
  return true;
}

float levelRunSpeed(std::string_view scene) {
  for (const auto& row : kLevelRunSpeeds)
    if (row.scene == scene) return row.speed;
  return kUsualRunSpeed;
}

}  // namespace prowl
