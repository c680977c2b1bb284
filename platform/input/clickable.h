// Something a click or tap can press: UI buttons implement it, and headless
// run scripts press it by object path.
#pragma once

namespace prowl {

class Clickable {
 public:
  virtual ~Clickable() = default;
  // Presses it. False when it refuses the click (not interactable, input blocked).
  virtual bool click() = 0;
};

}  // namespace prowl
