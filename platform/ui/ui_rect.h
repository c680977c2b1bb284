// Where a piece of user interface sits: a rectangle placed relative to its
// parent's rectangle.
//
// Screen space is in pixels with the origin at the bottom-left corner and y
// up, so that anchor (0, 0) is the bottom-left of the parent; the window
// flips its top-down touch positions into this space. The parent's
// rectangle is the one of the nearest ancestor with a UiRect; an object that
// carries a Canvas, and anything with no UiRect above it up to a Canvas, is
// laid out against the whole screen.
//
// Anchors are fractions of the parent's rectangle; the offsets move the
// rectangle's corners away from their anchors: offsetMin the bottom-left
// corner from anchorMin, offsetMax the top-right corner from anchorMax. Equal
// anchors give a fixed-size rectangle pinned to a point of the parent; anchors
// (0, 0) and (1, 1) stretch it with the parent. The pivot is the point of the
// rectangle (as fractions of its own size) that stays put when it is resized
// with setSize and that scaling and turning will be about.
//
// The points are two-dimensional; they are stored as Vec3 so that scene files
// can set them (write `[x, y, 0]`), and z is ignored.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace prowl {

struct ScreenRect {
  float left = 0, bottom = 0, right = 0, top = 0;

  [[nodiscard]] float width() const { return right - left; }
  [[nodiscard]] float height() const { return top - bottom; }
  // Edges count as inside, so a touch on the border of two buttons hits both
  // and the one on top wins.
  [[nodiscard]] bool contains(float x, float y) const {
    return x >= left && x <= right && y >= bottom && y <= top;
  }
  bool operator==(const ScreenRect&) const = default;
};

class UiRect : public Component {
 public:
  Vec3 anchorMin{0.5f, 0.5f, 0};
  Vec3 anchorMax{0.5f, 0.5f, 0};
  Vec3 offsetMin{-50, -50, 0};
  Vec3 offsetMax{50, 50, 0};
  Vec3 pivot{0.5f, 0.5f, 0};

  // This rectangle on a screen of the given size. Walks up the tree, so it
  // costs as many steps as there are UiRects above it, and allocates nothing.
  [[nodiscard]] ScreenRect screenRect(float screenWidth, float screenHeight) const;
  // This rectangle inside a given parent rectangle.
  [[nodiscard]] ScreenRect placeIn(const ScreenRect& parent) const;
  // The pivot's screen position.
  [[nodiscard]] Vec3 pivotOnScreen(float screenWidth, float screenHeight) const;

  // Fills the parent: anchors at its corners, no offsets.
  void stretch();
  // Changes the offsets so the rectangle inside `parent` gets this size,
  // keeping its pivot where it is.
  void setSize(const ScreenRect& parent, float width, float height);

  static void describe(ClassBuilder<UiRect>& c) {
    c.field("anchorMin", &UiRect::anchorMin)
        .field("anchorMax", &UiRect::anchorMax)
        .field("offsetMin", &UiRect::offsetMin)
        .field("offsetMax", &UiRect::offsetMax)
        .field("pivot", &UiRect::pivot);
  }
};

}  // namespace prowl
