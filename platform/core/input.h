// Input as the game reads it: keys (a game controller's buttons among them),
// the keyboard and controller axes, the on-screen joystick's virtual axes,
// the drags and the right stick that look round, and the pointer's
// visibility and lock.
//
// Sources (a run script now, the window later) write into it at the start of
// a frame; "went down" is true for exactly the frame in which a key went down.
#pragma once

#include <array>
#include <string_view>

namespace prowl {

namespace key {
constexpr int Return = 13;  // either Enter key
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int L = 108;
constexpr int Up = 273;
constexpr int Down = 274;
constexpr int Right = 275;
constexpr int Left = 276;
constexpr int Shift = 304;  // either shift key
// A game controller's buttons and triggers, each a key of its own, so a
// scene binds them as it binds keys ("pad-a" and so on, keyCodeFromName).
constexpr int PadA = 400;
constexpr int PadB = 401;
constexpr int PadX = 402;
constexpr int PadY = 403;
constexpr int PadLeftShoulder = 404;
constexpr int PadRightShoulder = 405;
constexpr int PadLeftStick = 406;  // the stick pressed in
constexpr int PadRightStick = 407;
constexpr int PadLeftTrigger = 408;
constexpr int PadRightTrigger = 409;
constexpr int Count = 512;
}  // namespace key

// Parses "return" (or "enter"), "escape", "space", "shift", "up", a single
// letter or digit, a pad button ("pad-a", "pad-b", "pad-x", "pad-y",
// "pad-lb", "pad-rb", "pad-l3", "pad-r3", "pad-lt", "pad-rt"), or a decimal
// key code; -1 when unknown.
int keyCodeFromName(std::string_view name);

// The on-screen joystick: two virtual axes in -1..1.
class Joystick {
 public:
  void set(float horizontal, float vertical);
  [[nodiscard]] float horizontal() const { return h_; }
  [[nodiscard]] float vertical() const { return v_; }
  // "Horizontal" or "Vertical"; 0 for any other name.
  [[nodiscard]] float axis(std::string_view name) const;

 private:
  float h_ = 0, v_ = 0;
};

class Input {
 public:
  void press(int code);
  void release(int code);
  [[nodiscard]] bool keyDown(int code) const;  // went down this frame
  [[nodiscard]] bool key(int code) const;      // held
  // "Horizontal", "Vertical": the arrow and WASD keys plus a game
  // controller's left stick, together held to -1..1.
  [[nodiscard]] float axis(std::string_view name) const;
  // The controller's stick, each axis in -1..1 (clamped); stays until changed.
  void setControllerAxes(float horizontal, float vertical);

  [[nodiscard]] Joystick& joystick() { return joystick_; }
  [[nodiscard]] const Joystick& joystick() const { return joystick_; }

  // Looking around, apart from steering: a drag on the free screen adds
  // its travel (in screen widths and heights, x right and y up) for the
  // frame it happened in; a controller's right stick holds a rate (-1..1
  // each way) until changed. lookHeld() is true while a drag is under way,
  // so a view that springs back waits for the finger to let go.
  // Two sources drag: fingers or the left button on the free screen, and
  // the mouse's right button anywhere; each says when it holds on.
  enum class LookSource { Pointers, MouseButton };
  void addLookDrag(float x, float y);
  void setLookDragging(LookSource source, bool held) {
    (source == LookSource::Pointers ? lookByPointers_ : lookByMouse_) = held;
  }
  void setLookStick(float horizontal, float vertical);
  [[nodiscard]] float lookDragX() const { return lookDragX_; }
  [[nodiscard]] float lookDragY() const { return lookDragY_; }
  [[nodiscard]] float lookStickX() const { return lookStickX_; }
  [[nodiscard]] float lookStickY() const { return lookStickY_; }
  [[nodiscard]] bool lookHeld() const {
    return lookByPointers_ || lookByMouse_ || lookStickX_ != 0 || lookStickY_ != 0;
  }

  [[nodiscard]] bool pointerVisible() const { return pointerVisible_; }
  [[nodiscard]] bool pointerLocked() const { return pointerLocked_; }
  void setPointerVisible(bool v) { pointerVisible_ = v; }
  void setPointerLocked(bool l) { pointerLocked_ = l; }

  // The window lost focus or was hidden (another app, another tab): the
  // player has looked away, so a level should stop. focusLost() lasts one
  // frame, as "went down" does; away() lasts until the window is back, so a
  // level that finishes loading meanwhile can start paused.
  void noteFocusLost() { focusLost_ = away_ = true; }
  void noteFocusBack() { away_ = false; }
  [[nodiscard]] bool focusLost() const { return focusLost_; }
  [[nodiscard]] bool away() const { return away_; }

  // Called by the engine after the frame: "went down" flags and the look
  // drags last one frame.
  void endFrame();

 private:
  static bool valid(int code) { return code >= 0 && code < key::Count; }
  std::array<bool, key::Count> held_{};
  std::array<bool, key::Count> down_{};
  Joystick joystick_;
  float padH_ = 0, padV_ = 0;
  float lookDragX_ = 0, lookDragY_ = 0;
  float lookStickX_ = 0, lookStickY_ = 0;
  bool lookByPointers_ = false, lookByMouse_ = false;
  bool pointerVisible_ = true;
  bool pointerLocked_ = false;
  bool focusLost_ = false;
  bool away_ = false;
};

}  // namespace prowl
