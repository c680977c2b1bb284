// A root of user interface: everything under it is laid out against the
// whole screen, and canvases are drawn (and take touches) in sort order.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class Canvas : public Component {
 public:
  // Higher draws above lower and is offered a touch first; equal orders go
  // by scene order.
  int sortOrder = 0;

  static void describe(ClassBuilder<Canvas>& c) { c.field("sortOrder", &Canvas::sortOrder); }
};

}  // namespace prowl
