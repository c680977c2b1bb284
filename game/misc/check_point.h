// A bare marker the levels place along routes; it does nothing by itself.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class CheckPoint : public Component {
 public:
  float pointDist = 0;

  static void describe(ClassBuilder<CheckPoint>& c) { c.field("pointDist", &CheckPoint::pointDist); }
};

}  // namespace prowl
