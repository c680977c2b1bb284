// The on-screen stick: a round base and a knob that a thumb drags, writing
// the joystick's virtual axes "Horizontal" and "Vertical" (-1..1).
//
// A drag that starts inside the stick's rectangle moves the knob, which
// stays under the thumb (inside the circle). The axes are read from the
// knob's offset over the base's radius, each on its own: a travel under the
// dead zone counts as none, and beyond it a response curve gives small
// pushes a fine touch and a full push the full axis. So a thumb pushing
// ahead and a little aside walks straight, and a gentle nudge turns
// gently. Letting go puts both axes back to 0. While no finger holds it, the
// keyboard axes (arrows and WASD) drive it instead, unshaped.
//
// It writes the axes only while dragged, while a key is held, and once when
// a drag ends or the keys are let go: a run script or the bot that sets the
// axes itself keeps its value. The knob is drawn where the axes are, whoever
// set them, and under the thumb while one drags it.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/ui_rect.h"

namespace prowl {

class TouchJoystick : public Component {
 public:
  // Scene fields.
  Color baseColor{1, 1, 1, 0.3f};
  Color knobColor{1, 1, 1, 0.75f};
  float knobSize = 0.45f;  // the knob's diameter over the base's
  float deadZone = 0.1f;   // travel along an axis, over the radius, that counts as none
  float curve = 0.6f;      // 0 keeps the travel's share; 1 squares it

  // One axis's value for a travel in -1..1 (over the radius), shaped by
  // the dead zone and the curve; odd, and 1 at full travel.
  [[nodiscard]] float shaped(float travel) const;

  // Called by the pointer router with the stick's rectangle on screen.
  void beginDrag(const ScreenRect& rect, float x, float y);
  void drag(const ScreenRect& rect, float x, float y);
  void endDrag();
  [[nodiscard]] bool dragging() const { return dragging_; }

  // Keyboard axes, when no finger holds the stick.
  void onFrame() override;
  void onDisable() override;

  // Base and knob into the draw list, faded by `alpha` (the groups above).
  void draw(const ScreenRect& rect, float alpha, UiDrawList& out) const;

  static void describe(ClassBuilder<TouchJoystick>& c) {
    c.field("baseColor", &TouchJoystick::baseColor)
        .field("knobColor", &TouchJoystick::knobColor)
        .field("knobSize", &TouchJoystick::knobSize)
        .field("deadZone", &TouchJoystick::deadZone)
        .field("curve", &TouchJoystick::curve);
  }

 private:
  void write(float h, float v);
  bool dragging_ = false;
  bool keysHeld_ = false;
  float knobH_ = 0, knobV_ = 0;  // under the thumb while dragged
};

}  // namespace prowl
