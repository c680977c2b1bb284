#include "platform/anim/anim_classes.h"

#include "platform/anim/animation_state_machine.h"
#include "platform/core/class_registry.h"

namespace prowl {

void registerAnimationClasses() { ClassRegistry::add<AnimationStateMachine>("AnimationStateMachine"); }

}  // namespace prowl
