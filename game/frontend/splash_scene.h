// The splash screen's timed loader: three seconds after LoadScene it loads
// the next scene in the build order (from the splash, the main menu). The
// splash scene binds LoadScene to its start.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace prowl {

class SplashScene : public Component {
 public:
  // Starts LoadNext; a second call starts a second, independent wait.
  void LoadScene();
  // The wait-then-load routine, not yet started.
  Routine LoadNext();

  static void describe(ClassBuilder<SplashScene>& c) { c.method("LoadScene", &SplashScene::LoadScene); }
};

}  // namespace prowl
