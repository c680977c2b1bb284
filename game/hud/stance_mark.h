// Marks the stance the animal is in on the button that started it (running,
// roaring, creeping, resting, sleeping): while the animator's flag is up the
// button takes the accent colour, so a player sees which opposite to press.
#pragma once

#include <string>

#include "platform/anim/animation_state_machine.h"
#include "platform/core/class_registry.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace prowl {

class StanceMark : public Component {
 public:
  Ref<AnimationStateMachine> machine{"machine"};
  std::string flag;  // the animator's bool parameter, e.g. "runBool"
  Color onColor{0.82f, 0.42f, 0.12f, 0.92f};

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<StanceMark>& c) {
    c.field("machine", &StanceMark::machine)
        .field("flag", &StanceMark::flag)
        .field("onColor", &StanceMark::onColor);
  }

 private:
  Color own_;
};

}  // namespace prowl
