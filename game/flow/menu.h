// The panel component of every screen, dialog and in-level panel.
//
// Opening and closing are the panel's animation state machine's business:
// other code only sets `isOpen`, the machine fades the panel, and this
// component keeps the panel's input switches in step with the machine, so a
// panel takes touches only while layer 0 is in the state named "Open":
//
//   layer-0 state (read each frame)   interactable   blocksInput
//   "Open"                            true           true
//   anything else                     false          false
//
// The switches are written every frame, so hand-set values last one frame.
// The alpha is never touched here: the fade is the machine's.
#pragma once

#include "platform/anim/animation_state_machine.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/ui/group_switches.h"

namespace prowl {

class Menu : public Component {
 public:
  // The machine's "isOpen" parameter; a panel without a machine fails here.
  [[nodiscard]] bool isOpen() const;
  // Sets only the parameter: input follows once the machine reaches "Open".
  void setIsOpen(bool value);

  // What the panel is built from, or null before creation (the run dump).
  [[nodiscard]] const AnimationStateMachine* animator() const { return _animator.tryGet(); }
  [[nodiscard]] const GroupSwitches* canvasGroup() const { return _canvasGroup.tryGet(); }

  void onCreate() override;
  void onFrame() override;

  // Scene bindings set the property by the name "isOpen".
  static void describe(ClassBuilder<Menu>& c) { c.method("isOpen", &Menu::setIsOpen); }

 private:
  Ref<AnimationStateMachine> _animator{"_animator"};
  Ref<GroupSwitches> _canvasGroup{"_canvasGroup"};
};

}  // namespace prowl
