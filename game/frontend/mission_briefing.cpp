#include "game/frontend/mission_briefing.h"

#include <string>

#include "game/frontend/goal_words.h"
#include "game/frontend/icons.h"
#include "platform/core/engine.h"
#include "platform/prefs/preference_store.h"

namespace prowl {
namespace {
constexpr int kMissions = 40;
}  // namespace

std::string unlockHintFor(int mission, int levelsCleared) {
  if (mission <= 1 || levelsCleared >= mission) return {};
  // Mission N opens once mission N - 1 is cleared, and the first mission not
  // yet cleared is the one "levelscleared" names.
  const int first = levelsCleared < 1 ? 1 : levelsCleared;
  if (first >= mission - 1) return "Clear mission " + std::to_string(mission - 1) + " to unlock it.";
  return "Clear missions " + std::to_string(first) + " to " + std::to_string(mission - 1) + " to unlock it.";
}

void MissionBriefing::onFrame() {
  PreferenceStore& prefs = engine().prefs();
  const int mission = prefs.get("MissionSelected");
  const int cleared = prefs.get("levelscleared");
  if ((mission == shown_ && cleared == shownCleared_) || mission < 1 || mission > kMissions) return;
  shown_ = mission;
  shownCleared_ = cleared;
  if (TextLabel* h = heading.tryGet()) h->text = "Mission " + std::to_string(mission);
  // The paw says "this is what to hunt" before the words do.
  if (TextLabel* g = goal.tryGet())
    g->text = std::string(icon::kPaw) + "  " + missionGoalInWords(mission) + ".";
  if (TextLabel* u = unlockHint.tryGet()) u->text = unlockHintFor(mission, cleared);
  if (TextLabel* b = briefing.tryGet()) b->color.a = 0;
}

}  // namespace prowl
