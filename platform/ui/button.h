// A control that runs its bindings when pressed: by a touch (the window, once
// it maps touches to rectangles) or by a run script's "click PATH".
//
// It takes a click only while its object is active, the component is
// enabled, its own interactable is on, and no GroupSwitches on its object or
// above it turns input off (not interactable, or not blocking input). A
// refused click runs nothing, logs a warning saying why, and returns false.
// An accepted click runs every binding of onClick in order through the
// engine, so a broken binding is logged and the rest still run. Before its
// bindings, an accepted click tells the nearest PressListener on its object
// or above it (a panel's press sound, say).
#pragma once

#include <string>
#include <vector>

#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/input/clickable.h"

namespace prowl {

class Button;

// A component that hears every accepted click of the buttons at or below
// its object; only the nearest listener above a button hears it.
class PressListener {
 public:
  PressListener() = default;
  PressListener(const PressListener&) = default;
  PressListener& operator=(const PressListener&) = default;
  virtual ~PressListener() = default;
  virtual void pressed(Button& button) = 0;
};

class Button : public Component, public Clickable {
 public:
  bool interactable = true;
  std::vector<Binding> onClick;

  bool click() override;
  // Why a click would be refused now; empty when it would be taken.
  [[nodiscard]] std::string refusal() const;
  // The same test without building the reason: cheap enough for every frame.
  [[nodiscard]] bool acceptsClicks() const;

  void setInteractable(bool on) { interactable = on; }

  static void describe(ClassBuilder<Button>& c) {
    c.field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .method("setInteractable", &Button::setInteractable);
  }
};

}  // namespace prowl
