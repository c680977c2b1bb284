#include "game/scenery/level_triggers.h"

#include "platform/anim/animation_state_machine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/physics/rigid_body.h"

namespace prowl {

// Missing level objects leave their reference unset, and the reaction then
// skips that object: a level without its elevator or second grate still plays.

void Elevator::onCreate() { elevator = object().scene().find("Elevator"); }

void Elevator::onTriggerEnter(Collider&) {
  SceneObject* e = elevator.tryGet();
  RigidBody* body = e ? e->find<RigidBody>() : nullptr;
  if (!body) return;
  body->setUseGravity(true);
  body->wakeUp();
}

void OpenDoor::onCreate() {
  door1 = object().scene().find("grate 5");
  door2 = object().scene().find("grate 6");
}

void OpenDoor::onTriggerEnter(Collider&) {
  for (const Ref<SceneObject>* door : {&door1, &door2})
    if (SceneObject* d = door->tryGet())
      if (auto* machine = d->find<AnimationStateMachine>()) machine->setEnabled(true);
}

void DeactivateBat::onCreate() {
  bat1 = object().scene().find("bat 1");
  bat2 = object().scene().find("bat 2");
}

void DeactivateBat::onTriggerEnter(Collider&) {
  if (SceneObject* b = bat1.tryGet()) b->setActive(false);
  if (SceneObject* b = bat2.tryGet()) b->setActive(false);
  Log::info("bat");
}

}  // namespace prowl
