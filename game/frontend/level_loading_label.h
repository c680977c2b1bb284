// The loading label of the in-level menu's loads (replay, next mission, main menu).
#pragma once

#include "game/frontend/loading_label.h"

namespace prowl {

class LevelLoadingLabel : public LoadingLabel {
 public:
  static void describe(ClassBuilder<LevelLoadingLabel>& c) { describeLabel(c); }

 protected:
  const LoadHandle* watched() override;
};

}  // namespace prowl
