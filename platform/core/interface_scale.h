// How large the user interface is drawn: layout units (what scene files and
// UiRects are written in) to the screen's pixels, chosen by the screen's
// physical size rather than its pixel count.
//
// The window tells it the screen's density: pixels to one CSS pixel (a
// desktop point), 1 on an ordinary desktop window and about 1.85 on a 3x
// phone's page, which draws 720 rows on a 390-point-tall screen. One layout
// unit is then drawn as one CSS pixel, as far as the screen has room: the
// layout keeps at least kRoomUnits of height, which every panel is made to
// fit in, and never shrinks below a pixel to a unit. The player's choice in
// Settings ("Smaller", "Auto", "Larger") multiplies that, within the room of
// kLeastRoomUnits. Whatever the scale, no text is drawn under kLeastTextCss
// CSS pixels high (its font size), so it stays readable on a phone.
//
// The draw list is built in layout units and then scaled, and the pointer
// router turns the window's pixels back into them, so game code never sees
// the scale (only code that maps the 3D view into the layout would need
// scaleFor).
#pragma once

namespace prowl {

class InterfaceScale {
 public:
  static constexpr float kRoomUnits = 600;
  static constexpr float kLeastRoomUnits = 500;
  static constexpr float kLeastTextCss = 11;
  // The player's choices, as steps from the automatic size.
  static constexpr int kSmaller = -1, kAuto = 0, kLarger = 1;

  // Pixels to a CSS pixel; values at or below 0 (or not numbers) keep 1.
  void setPixelRatio(float ratio);
  [[nodiscard]] float pixelRatio() const { return ratio_; }
  // One of kSmaller, kAuto, kLarger; others are clamped into that range.
  void setChoice(int step);
  [[nodiscard]] int choice() const { return choice_; }

  // Pixels to a layout unit on a screen `heightPixels` tall.
  [[nodiscard]] float scaleFor(float heightPixels) const;
  // Whether `step` would change the scale on that screen from the current
  // choice's (a Larger with no room left does not).
  [[nodiscard]] bool changes(int step, float heightPixels) const;
  // The smallest text size, in layout units, at that scale.
  [[nodiscard]] float leastTextUnits(float scale) const { return kLeastTextCss * ratio_ / scale; }

 private:
  [[nodiscard]] float scaleWith(int step, float heightPixels) const;
  float ratio_ = 1;
  int choice_ = kAuto;
};

}  // namespace prowl
