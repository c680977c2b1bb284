// A key that presses the button on its object, as a tap on the button would:
// the button's own bindings run, and only when a tap at the button's middle
// would reach it now. So the key does nothing while the button's panel is
// closed or fading, while the button refuses clicks, or while something
// above it (an advert's dim, say) swallows presses there.
//
// `key` is a key name as run scripts write them ("return", "space", "p").
// The press is checked in the frame call, after the frame's input is in.
#pragma once

#include <string>

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class ButtonKey : public Component {
 public:
  std::string key;

  void onCreate() override;
  void onFrame() override;

  // Whether a tap at the button's middle would reach it now (true without a
  // pointer router or a screen to ask).
  [[nodiscard]] bool reachable() const;

  static void describe(ClassBuilder<ButtonKey>& c) { c.field("key", &ButtonKey::key); }

 private:
  int code_ = -1;
};

}  // namespace prowl
