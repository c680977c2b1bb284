/*
 * Enters the animation module's two component classes in the ClassRegistry, each under its own
 * class name.
 */
#include "platform/anim/anim_classes.h"

#include "platform/anim/animation_state_machine.h"
#include "platform/anim/rig.h"
#include "platform/core/class_registry.h"

namespace prowl {

void registerAnimationClasses() {
  ClassRegistry::add<AnimationStateMachine>("AnimationStateMachine");
  ClassRegistry::add<Rig>("Rig");
}

}  // namespace prowl
