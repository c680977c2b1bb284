// Input as the game reads it: keys, the keyboard and controller axes, the
// on-screen joystick's virtual axes, and the pointer's visibility and lock.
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
constexpr int Count = 512;
}  // namespace key

// Parses "return" (or "enter"), "escape", "space", "up", a single letter or digit, or a decimal key code; -1
// when unknown.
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

  // Called by the engine after the frame: "went down" flags last one frame.
  void endFrame();

 private:
  static bool valid(int code) { return code >= 0 && code < key::Count; }
  std::array<bool, key::Count> held_{};
  std::array<bool, key::Count> down_{};
  Joystick joystick_;
  float padH_ = 0, padV_ = 0;
  bool pointerVisible_ = true;
  bool pointerLocked_ = false;
  bool focusLost_ = false;
  bool away_ = false;
};

}  // namespace prowl
