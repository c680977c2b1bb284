// The loading label of the in-level menu's loads (replay, next mission, main menu): watches
// gamplaymanager::async1.
#pragma once

#include "game/frontend/loading_label.h"

namespace prowl {

class LoadingPercentage2 : public LoadingLabel {
 public:
  LoadingPercentage2();

  static void describe(ClassBuilder<LoadingPercentage2>& c) { describeLabel(c); }
};

}  // namespace prowl
