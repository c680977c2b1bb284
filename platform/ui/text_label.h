// A line of text on the user interface (a score, a title, a prompt). Every
// active label's text goes into the run dump's "labels" section, which is
// how headless runs check what the player would read.
#pragma once

#include <string>

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class TextLabel : public Component {
 public:
  std::string text;

  void setText(const std::string& t) { text = t; }

  static void describe(ClassBuilder<TextLabel>& c) {
    c.field("text", &TextLabel::text).method("setText", &TextLabel::setText);
  }
};

}  // namespace prowl
