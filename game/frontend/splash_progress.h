// The splash screen's progress bar: fills the image on its own object over
// the splash's wait before the main menu loads, so a player sees the game
// getting ready rather than a still picture.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class SplashProgress : public Component {
 public:
  float seconds = 3;  // the wait the bar spans

  void onFrame() override;

  static void describe(ClassBuilder<SplashProgress>& c) { c.field("seconds", &SplashProgress::seconds); }
};

}  // namespace prowl
