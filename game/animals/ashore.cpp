#include "game/animals/ashore.h"

#include "platform/core/log.h"

namespace prowl {

void Ashore::onCreate() {
  machine_ = object().find<AnimationStateMachine>();
  if (!machine_) Log::warn("Ashore on " + object().path() + ": no state machine to tell");
}

void Ashore::onStep() {
  // Stays come after the step, so the first step has heard none yet.
  if (stepped_) {
    onLand_ = !wet_;
    if (machine_) machine_->setBool(parameter, onLand_);
  }
  stepped_ = true;
  wet_ = false;
}

void Ashore::onTriggerStay(Collider& other) {
  if (other.object().compareTag("Water")) wet_ = true;
}

}  // namespace prowl
