// One-way reactions of a level to a body walking into a volume: the
// elevator drops, the grates open, the bats go.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class Elevator : public Component {
 public:
  Ref<SceneObject> elevator{"elevator"};

  void onCreate() override;
  void onTriggerEnter(Collider&) override;
};

class OpenDoor : public Component {
 public:
  Ref<SceneObject> door1{"door1"};
  Ref<SceneObject> door2{"door2"};
  Ref<SceneObject> bat1{"bat1"};
  Ref<SceneObject> bat2{"bat2"};
  Ref<SceneObject> bat3{"bat3"};
  Ref<SceneObject> bat4{"bat4"};

  void onCreate() override;
  // The grates' state machines wait disabled; enabling them starts the animation.
  void onTriggerEnter(Collider&) override;

  static void describe(ClassBuilder<OpenDoor>& c) {
    c.field("bat1", &OpenDoor::bat1)
        .field("bat2", &OpenDoor::bat2)
        .field("bat3", &OpenDoor::bat3)
        .field("bat4", &OpenDoor::bat4);
  }
};

class DeactivateBat : public Component {
 public:
  Ref<SceneObject> bat1{"bat1"};
  Ref<SceneObject> bat2{"bat2"};
  Ref<SceneObject> bat3{"bat3"};
  Ref<SceneObject> bat4{"bat4"};

  void onCreate() override;
  void onTriggerEnter(Collider&) override;

  static void describe(ClassBuilder<DeactivateBat>& c) {
    c.field("bat3", &DeactivateBat::bat3).field("bat4", &DeactivateBat::bat4);
  }
};

}  // namespace prowl
