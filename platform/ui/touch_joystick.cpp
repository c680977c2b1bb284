#include "platform/ui/touch_joystick.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace prowl {
namespace {

// One quad whose disc the renderer draws with a soft edge, so the circle
// stays round at any size.
void disc(float cx, float cy, float r, Color c, UiDrawList& out) {
  if (r <= 0 || c.a <= 0) return;
  out.quads.push_back({{cx - r, cy - r, cx + r, cy + r}, c, UiTexture::Disc});
}

// Inside the unit circle, direction kept.
void clampToCircle(float& h, float& v) {
  const float len = std::sqrt(h * h + v * v);
  if (len > 1) {
    h /= len;
    v /= len;
  }
}

}  // namespace

void TouchJoystick::write(float h, float v) { engine().input().joystick().set(h, v); }

void TouchJoystick::beginDrag(const ScreenRect& rect, float x, float y) {
  dragging_ = true;
  // Otherwise the first frame after the drag could write zeros a second time, over a value a
  // script has set.
  keysHeld_ = false;
  drag(rect, x, y);
}

void TouchJoystick::drag(const ScreenRect& rect, float x, float y) {
  if (!dragging_) return;
  const float r = std::min(rect.width(), rect.height()) / 2;
  if (r <= 0) return;
  float h = (x - (rect.left + rect.right) / 2) / r;
  float v = (y - (rect.bottom + rect.top) / 2) / r;
  clampToCircle(h, v);
  knobH_ = h;
  knobV_ = v;
  write(shaped(h), shaped(v));
}

float TouchJoystick::shaped(float travel) const {
  const float dz = std::clamp(deadZone, 0.0f, 0.9f);
  const float k = clamp01(curve);
  const float a = std::min(std::abs(travel), 1.0f);
  if (a <= dz) return 0;
  // Measured from the dead zone's edge, so the axis starts at 0 there
  // rather than jumping to the zone's width.
  const float t = (a - dz) / (1 - dz);
  const float out = t * ((1 - k) + k * t);
  return travel < 0 ? -out : out;
}

void TouchJoystick::endDrag() {
  if (!dragging_) return;
  dragging_ = false;
  write(0, 0);
}

void TouchJoystick::onFrame() {
  if (dragging_) return;
  const Input& in = engine().input();
  float h = in.axis("Horizontal"), v = in.axis("Vertical");
  if (h != 0 || v != 0) {
    clampToCircle(h, v);
    write(h, v);
    keysHeld_ = true;
  } else if (keysHeld_) {
    write(0, 0);
    keysHeld_ = false;
  }
}

// No more frames are relied on to reset the axes, so a held value is zeroed here.
void TouchJoystick::onDisable() {
  if (dragging_ || keysHeld_) write(0, 0);
  dragging_ = keysHeld_ = false;
}

void TouchJoystick::draw(const ScreenRect& rect, float alpha, UiDrawList& out) const {
  const float r = std::min(rect.width(), rect.height()) / 2;
  const float cx = (rect.left + rect.right) / 2, cy = (rect.bottom + rect.top) / 2;
  Color base = baseColor, knob = knobColor;
  base.a = clamp01(base.a) * alpha;
  knob.a = clamp01(knob.a) * alpha;
  disc(cx, cy, r, base, out);
  // Wherever the axes are, whoever set them.
  const Joystick& j = engine().input().joystick();
  const float h = dragging_ ? knobH_ : j.horizontal(), v = dragging_ ? knobV_ : j.vertical();
  disc(cx + h * r, cy + v * r, r * clamp01(knobSize), knob, out);
}

}  // namespace prowl
