// The mission briefing: turns the text label on its own object into the
// objective of the selected mission ("MissionSelected"). Only missions 1 to
// 12 have a briefing; for any other value the label keeps the text it has.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class MissionObjectiveText : public Component {
 public:
  // Reads the store every frame, so a new selection shows on the next frame.
  void onFrame() override;
};

}  // namespace prowl
