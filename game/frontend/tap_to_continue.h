// The splash screen's "tap to continue" button: loads the next scene in the
// build order at once and shows a loading panel, whose SplashLoadingLabel
// label follows the load through the run's front-end loads.
#pragma once

#include "game/flow/menu.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class TapToContinue : public Component {
 public:
  Ref<Menu> loadingScreen{"LoadingScreen"};

  void loadMenu();

  static void describe(ClassBuilder<TapToContinue>& c) {
    c.field("LoadingScreen", &TapToContinue::loadingScreen).method("LoadMenu", &TapToContinue::loadMenu);
  }
};

}  // namespace prowl
