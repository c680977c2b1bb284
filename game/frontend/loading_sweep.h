// A light that runs to and fro along a loading bar's track, so the screen
// shows it is at work while the bar itself still waits at 0 % (the menu
// waits three seconds before it starts a mission's load). It moves the
// rectangle of its own object across its parent's width.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class LoadingSweep : public Component {
 public:
  float seconds = 1.6f;  // one run across and back

  void onFrame() override;

  static void describe(ClassBuilder<LoadingSweep>& c) { c.field("seconds", &LoadingSweep::seconds); }
};

}  // namespace prowl
