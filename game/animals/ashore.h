// Tells an animal's clips whether it is in the water: beside its state
// machine, it raises a bool parameter ("onLand" by default) on every step
// after one in which the animal stayed in no "Water" volume, and lowers it
// after one in which it did. A crocodile's clips swim in the water and walk
// on its legs ashore.
#pragma once

#include <string>

#include "platform/anim/animation_state_machine.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"

namespace prowl {

class Ashore : public Component {
 public:
  std::string parameter = "onLand";

  void onCreate() override;
  void onStep() override;
  void onTriggerStay(Collider& other) override;

  [[nodiscard]] bool onLand() const { return onLand_; }

  static void describe(ClassBuilder<Ashore>& c) { c.field("parameter", &Ashore::parameter); }

 private:
  AnimationStateMachine* machine_ = nullptr;
  bool wet_ = false;      // stayed in water during the last step's events
  bool stepped_ = false;  // the stays have been heard at least once
  bool onLand_ = false;
};

}  // namespace prowl
