#include "game/frontend/mission_briefing.h"

#include <string>

#include "game/frontend/goal_words.h"
#include "game/frontend/icons.h"
#include "platform/core/engine.h"
#include "platform/prefs/preference_store.h"

namespace prowl {
namespace {
constexpr int kMissions = 40;
constexpr int kBriefedMissions = 12;
}  // namespace

void MissionBriefing::onFrame() {
  const int mission = engine().prefs().get("MissionSelected");
  if (mission == shown_ || mission < 1 || mission > kMissions) return;
  shown_ = mission;
  if (TextLabel* h = heading.tryGet()) h->text = "Mission " + std::to_string(mission);
  // The paw says "this is what to hunt" before the words do.
  if (TextLabel* g = goal.tryGet()) g->text = std::string(icon::kPaw) + "  " + missionGoalInWords(mission);
  // Mission N opens once mission N - 1 is cleared; mission 1 is always open.
  if (TextLabel* u = unlockHint.tryGet())
    u->text = mission > 1 ? "Clear mission " + std::to_string(mission - 1) + " to unlock it." : std::string{};
  if (TextLabel* b = briefing.tryGet()) b->color.a = mission <= kBriefedMissions ? 1.0f : 0.0f;
}

}  // namespace prowl
