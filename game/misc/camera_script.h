// Keeps its object facing a target (a look-at camera, usually).
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class CameraScript : public Component {
 public:
  Ref<SceneObject> target{"target"};

  void onFrame() override;

  static void describe(ClassBuilder<CameraScript>& c) { c.field("target", &CameraScript::target); }
};

}  // namespace prowl
