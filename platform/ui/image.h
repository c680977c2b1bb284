// A coloured picture on the user interface: a panel's backdrop, an icon, or
// a bar that fills (health, loading progress). It is a rectangle, or with
// `round: true` the disc inscribed in it (a round button, a dot), or a shape
// named by `shape` (an arrow pointing to the rectangle's top, a diamond, a
// triangle) filling the square in its middle. A shape turns about its centre
// by `turn` degrees, counter-clockwise on screen.
#pragma once

#include <optional>
#include <string>

#include "platform/core/class_registry.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/draw_list.h"

namespace prowl {

// Simple draws the whole rectangle; Filled draws the part given by the fill
// amount, from the left.
enum class FillKind { Simple, Filled };

class Image : public Component {
 public:
  Color color;
  bool round = false;
  std::string shape;  // empty: the rectangle (or disc); else one of kUiShapeNames
  float turn = 0;     // degrees, counter-clockwise; shapes only

  // The shape as drawn; nothing for the plain rectangle or `round`'s disc.
  // An unknown name is logged once on creation and draws the rectangle.
  [[nodiscard]] std::optional<UiTexture> drawnShape() const {
    return shape.empty() ? std::nullopt : uiShapeNamed(shape);
  }
  void onCreate() override;

  [[nodiscard]] float fillAmount() const { return clamp01(fillAmount_); }
  // Clamped to 0..1.
  void setFillAmount(float amount) { fillAmount_ = clamp01(amount); }
  [[nodiscard]] FillKind fillKind() const { return filled_ ? FillKind::Filled : FillKind::Simple; }
  void setFillKind(FillKind kind) { filled_ = kind == FillKind::Filled; }
  // The colour as drawn: its alpha times the alpha of the groups above.
  [[nodiscard]] Color drawnColor() const;

  // Scene files write the fill kind as `filled: true`.
  static void describe(ClassBuilder<Image>& c) {
    c.field("color", &Image::color)
        .field("round", &Image::round)
        .field("shape", &Image::shape)
        .field("turn", &Image::turn)
        .field("fillAmount", &Image::fillAmount_)
        .field("filled", &Image::filled_)
        .method("setFillAmount", &Image::setFillAmount);
  }

 private:
  // Scene files write this directly, so it is clamped when read as well.
  float fillAmount_ = 1;
  bool filled_ = false;
};

}  // namespace prowl
