// The loading label of the splash screen's tap-to-continue load.
#pragma once

#include "game/frontend/loading_label.h"

namespace prowl {

class SplashLoadingLabel : public LoadingLabel {
 public:
  static void describe(ClassBuilder<SplashLoadingLabel>& c) { describeLabel(c); }

 protected:
  const LoadHandle* watched() override;
};

}  // namespace prowl
