// Pushes its object's rigid body with the keyboard axes (a test rig the
// levels keep for trying out props without the joystick).
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/physics/rigid_body.h"

namespace prowl {

class KeyboardPush : public Component {
 public:
  int speed = 0;
  Ref<RigidBody> rb{"rb"};
  float x = 0;
  float y = 0;
  Vec3 run;

  void onCreate() override;
  // Once per frame, not per step: the push per second follows the frame rate,
  // which is how the props were tuned.
  void onFrame() override;

  static void describe(ClassBuilder<KeyboardPush>& c) { c.field("speed", &KeyboardPush::speed); }
};

}  // namespace prowl
