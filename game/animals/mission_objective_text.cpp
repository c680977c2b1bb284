/*
 * On each frame, looks up the selected mission in the store and writes its briefing to the label
 * found on this object, unless the label already shows it.
 */
#include "game/animals/mission_objective_text.h"

#include <iterator>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/text_label.h"

namespace prowl {
namespace {

constexpr std::string_view kBriefings[] = {
    "Mission one Objective",  "Mission two Objective", "Mission three Objective",  "Mission four Objective",
    "Mission five Objective", "Mission six Objective", "Mission seven Objective",  "Mission eight Objective",
    "Mission nine Objective", "Mission ten Objective", "Mission eleven Objective", "Mission twelve Objective",
};
// Taken from the table (12 entries), so adding a briefing also widens the range onFrame accepts.
constexpr int kBriefed = static_cast<int>(std::size(kBriefings));

}  // namespace

void MissionObjectiveText::onFrame() {
  const int mission = engine().prefs().get("MissionSelected");
  if (mission < 1 || mission > kBriefed) return;
  Ref<TextLabel> label{"TextLabel"};
  label = object().find<TextLabel>();
  // Missions count from 1, the table from 0: mission 12 reads index 11.
  const std::string_view briefing = kBriefings[mission - 1];
  // Compared first so the steady state writes nothing.
  if (label->text != briefing) label->text.assign(briefing);
}

}  // namespace prowl
