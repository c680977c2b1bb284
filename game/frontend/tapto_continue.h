// The splash screen's "tap to continue" button: loads the next scene in the
// build order at once and shows a loading panel, whose LoadingPercentage1
// label follows the load through the run's front-end loads.
#pragma once

#include "game/flow/menu.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class TaptoContinue : public Component {
 public:
  Ref<Menu> LoadingScreen{"LoadingScreen"};

  void LoadMenu();

  static void describe(ClassBuilder<TaptoContinue>& c) {
    c.field("LoadingScreen", &TaptoContinue::LoadingScreen).method("LoadMenu", &TaptoContinue::LoadMenu);
  }
};

}  // namespace prowl
