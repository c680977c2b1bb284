// A line of text on the user interface (a score, a title, a prompt). Every
// active label's text goes into the run dump's "labels" section, which is
// how headless runs check what the player would read.
//
// It is laid into its object's rectangle (or, without a UiRect, the
// rectangle of what it sits on, such as its button), centred vertically. A
// size of 0 fits the text: about half the rectangle's height, smaller when
// the text would not fit across. With autoContrast on, a label over a light
// image (its own or the nearest one above it) is drawn dark instead of in
// its colour, so the default white reads on pale buttons too.
#pragma once

#include <string>

#include "platform/core/class_registry.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/font.h"

namespace prowl {

class TextLabel : public Component {
 public:
  std::string text;
  float size = 0;  // pixels; 0 fits the rectangle
  Color color{1, 1, 1, 1};
  std::string align = "center";  // "left", "center" or "right"
  bool autoContrast = true;

  void setText(const std::string& t) { text = t; }
  // The alignment the field names; Center for a name it does not know.
  [[nodiscard]] TextAlign alignment() const;
  // Logs an unknown alignment once, naming the object and field.
  void onCreate() override;

  static void describe(ClassBuilder<TextLabel>& c) {
    c.field("text", &TextLabel::text)
        .field("size", &TextLabel::size)
        .field("color", &TextLabel::color)
        .field("align", &TextLabel::align)
        .field("autoContrast", &TextLabel::autoContrast)
        .method("setText", &TextLabel::setText);
  }
};

}  // namespace prowl
