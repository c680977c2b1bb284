/*
 * Turns key names into codes and keeps the input state that the game polls. Sources call press,
 * release and the setters first, the game then reads keys and axes, and endFrame clears what lasts
 * one frame, while held keys and stick positions carry over. Key codes outside 0 to key::Count - 1
 * are ignored when written and read as false.
 */
#include "platform/core/input.h"

#include <charconv>

namespace prowl {

int keyCodeFromName(std::string_view name) {
  if (name == "return" || name == "enter") return key::Return;
  if (name == "escape" || name == "esc") return key::Escape;
  if (name == "space") return key::Space;
  if (name == "shift") return key::Shift;
  static constexpr struct {
    std::string_view name;
    int code;
  } pad[] = {{"pad-a", key::PadA},
             {"pad-b", key::PadB},
             {"pad-x", key::PadX},
             {"pad-y", key::PadY},
             {"pad-lb", key::PadLeftShoulder},
             {"pad-rb", key::PadRightShoulder},
             {"pad-l3", key::PadLeftStick},
             {"pad-r3", key::PadRightStick},
             {"pad-lt", key::PadLeftTrigger},
             {"pad-rt", key::PadRightTrigger}};
  for (const auto& p : pad)
    if (name == p.name) return p.code;
  if (name == "up") return key::Up;
  if (name == "down") return key::Down;
  if (name == "left") return key::Left;
  if (name == "right") return key::Right;
  // A single letter or digit names its own key, so "7" is code 55 rather than 7, and "L" gives
  // 108, as "l" does. This has to come before the number parse.
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return c;
  }
  int code = -1;
  // The whole name must be a number in range: "13" is Return, while "12x", "512" and an empty name
  // give -1.
  auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), code);
  if (ec != std::errc() || ptr != name.data() + name.size() || code < 0 || code >= key::Count) return -1;
  return code;
}

void Joystick::set(float horizontal, float vertical) {
  auto clamp = [](float v) { return v < -1 ? -1.0f : (v > 1 ? 1.0f : v); };
  h_ = clamp(horizontal);
  v_ = clamp(vertical);
}

float Joystick::axis(std::string_view name) const {
  if (name == "Horizontal") return h_;
  if (name == "Vertical") return v_;
  return 0;
}

void Input::press(int code) {
  if (!valid(code)) return;
  // Only a change from up to down counts, so pressing a held key again does not fire twice. Since
  // release leaves down_ alone, a tap within one frame still shows in keyDown.
  if (!held_[code]) down_[code] = true;
  held_[code] = true;
}

void Input::release(int code) {
  if (valid(code)) held_[code] = false;
}

bool Input::keyDown(int code) const { return valid(code) && down_[code]; }
bool Input::key(int code) const { return valid(code) && held_[code]; }

namespace {
float clampUnit(float v) { return v < -1 ? -1.0f : (v > 1 ? 1.0f : v); }
}  // namespace

float Input::axis(std::string_view name) const {
  // Opposite keys cancel to 0; Right held with the stick at 0.5 sums to 1.5 and is clamped to 1.
  if (name == "Horizontal")
    return clampUnit(static_cast<float>((key(key::Right) || key('d')) - (key(key::Left) || key('a'))) +
                     padH_);
  if (name == "Vertical")
    return clampUnit(static_cast<float>((key(key::Up) || key('w')) - (key(key::Down) || key('s'))) + padV_);
  return 0;
}

void Input::setControllerAxes(float horizontal, float vertical) {
  padH_ = clampUnit(horizontal);
  padV_ = clampUnit(vertical);
}

void Input::addLookDrag(float x, float y) {
  lookDragX_ += x;
  lookDragY_ += y;
}

void Input::setLookStick(float horizontal, float vertical) {
  lookStickX_ = clampUnit(horizontal);
  lookStickY_ = clampUnit(vertical);
}

void Input::endFrame() {
  down_.fill(false);
  lookDragX_ = lookDragY_ = 0;
  focusLost_ = false;
}

}  // namespace prowl
