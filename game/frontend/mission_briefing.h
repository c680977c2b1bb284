// The chosen mission on the menu's cards: its name ("Mission 3") and its
// objective as one sentence behind a paw ("Hunt 2 zebras.") on the briefing
// and loading cards, and what unlocks it on the lock card. Follows
// "MissionSelected"; each label is optional, and a label is written only when
// the selection changes.
//
// `briefing` is the designed briefing label ("Mission one Objective" for
// missions 1 to 12, the last one written for any other). Its text is left to
// its own component, but it is not drawn: under the goal it read as a second,
// empty title, and the goal says what the mission is.
#pragma once

#include <string>

#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/ui/text_label.h"

namespace prowl {

// What the lock card says unlocks mission `mission` for a stored
// "levelscleared": "Clear mission 8 to unlock it.", "Clear missions 6 to 8 to
// unlock it."; empty for an open mission.
[[nodiscard]] std::string unlockHintFor(int mission, int levelsCleared);

class MissionBriefing : public Component {
 public:
  Ref<TextLabel> heading{"heading"};
  Ref<TextLabel> goal{"goal"};
  Ref<TextLabel> unlockHint{"unlockHint"};
  Ref<TextLabel> briefing{"briefing"};

  void onFrame() override;

  static void describe(ClassBuilder<MissionBriefing>& c) {
    c.field("heading", &MissionBriefing::heading)
        .field("goal", &MissionBriefing::goal)
        .field("unlockHint", &MissionBriefing::unlockHint)
        .field("briefing", &MissionBriefing::briefing);
  }

 private:
  int shown_ = 0;  // no mission is numbered 0, so the first frame writes
  int shownCleared_ = 0;
};

}  // namespace prowl
