// The loading label of the main menu's mission load.
#pragma once

#include "game/frontend/loading_label.h"

namespace prowl {

class MissionLoadingLabel : public LoadingLabel {
 public:
  static void describe(ClassBuilder<MissionLoadingLabel>& c) { describeLabel(c); }

 protected:
  const LoadHandle* watched() override;
};

}  // namespace prowl
