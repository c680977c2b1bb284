// Switches depth writing on for every material drawn under its object, for
// imported shaders that come with it off.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class ShaderFix : public Component {
 public:
  // Only what is active now: the fix is a one-off at load.
  void onCreate() override;
};

}  // namespace prowl
