// The loading label of the main menu's mission load: watches MenuManger::async2.
#pragma once

#include "game/frontend/loading_label.h"

namespace prowl {

class LoadingPercentage : public LoadingLabel {
 public:
  LoadingPercentage();

  static void describe(ClassBuilder<LoadingPercentage>& c) { describeLabel(c); }
};

}  // namespace prowl
