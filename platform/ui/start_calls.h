// Bindings that run once when the scene starts: how a scene file starts a
// component's behaviour without a button, e.g. the splash screen's timed
// loader.
//
// The calls run in onStart, in order, through the engine like a button's, so
// a broken binding is logged and the rest still run. A StartCalls that is
// inactive at load runs its calls when its object is first activated.
#pragma once

#include <vector>

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class StartCalls : public Component {
 public:
  std::vector<Binding> calls;

  void onStart() override;

  static void describe(ClassBuilder<StartCalls>& c) { c.field("calls", &StartCalls::calls); }
};

}  // namespace prowl
