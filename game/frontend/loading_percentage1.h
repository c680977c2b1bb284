// The loading label of the splash screen's tap-to-continue load: watches TaptoContinue::async1.
#pragma once

#include "game/frontend/loading_label.h"

namespace prowl {

class LoadingPercentage1 : public LoadingLabel {
 public:
  LoadingPercentage1();

  static void describe(ClassBuilder<LoadingPercentage1>& c) { describeLabel(c); }
};

}  // namespace prowl
