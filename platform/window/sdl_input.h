// The window's events turned into the frame's input: keys, a game
// controller's sticks (the left steers, the right looks around), buttons
// and triggers, mouse and touch pointers for the user
// interface, and the close and resize events the play loop acts on.
//
// The play loop hands every waiting event to handle() just before it runs a
// frame, so a key that went down is seen by that frame. Pointer positions go
// to the pointer router in the UI's screen space (pixels, origin bottom-left,
// y up): SDL counts y from the top and gives touches as fractions of the
// window, so both are turned around here.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

namespace prowl {

class Input;
class PointerRouter;

// The game's key code for an SDL key (letters, digits, escape, space,
// shift, arrows); -1 for keys the game does not read.
int keyCodeFromSdl(SDL_Keycode key);

// A game controller's button as the game's key code: start and back are
// escape (the pause key), the pad's cross the arrows (it steers), the rest
// their own pad keys (key::PadA and on), which scenes bind as they bind
// keys; -1 for a button the game does not read. The triggers are pressed
// as key::PadLeftTrigger and key::PadRightTrigger.
int controllerButtonKey(std::uint8_t button);

class SdlInput {
 public:
  // The mouse is pointer 0; touches get 1 and up while their finger is down.
  static constexpr int kMousePointer = 0;
  static constexpr int kMaxTouches = 10;
  // Stick travel below this fraction counts as centred, so a worn stick does
  // not walk the player.
  static constexpr float kStickDeadZone = 0.2f;

  // `pointers` may be null (no UI to press); `width` x `height` is the
  // window's size in pixels.
  SdlInput(Input& input, PointerRouter* pointers, int width, int height);
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // Handles every event waiting in SDL's queue.
  void poll();
  void handle(const SDL_Event& e);

  // The window was closed or the program was asked to end.
  [[nodiscard]] bool quitAsked() const { return quit_; }
  // The drawable's size in pixels (the play loop passes it on resizes).
  // True once after the window changed size; the caller then passes the
  // new drawable size and point scale on.
  bool takeResize();
  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  void setWindowSize(int width, int height);
  // Pixels per window point each way: mouse positions come in points, which
  // differ from the drawable's pixels on high-density screens.
  void setPointScale(float x, float y);

  // Shows or hides the cursor and locks it to the window as the game's
  // Input asks; SDL is only told when that changes.
  void applyPointerMode();

 private:
  void stick(std::uint8_t axis, std::int16_t value);
  void button(std::uint8_t button, bool down);
  int touchSlot(SDL_FingerID finger, bool claim);
  [[nodiscard]] float mouseX(int x) const { return static_cast<float>(x) * scaleX_; }
  [[nodiscard]] float mouseY(int y) const {
    return static_cast<float>(height_) - static_cast<float>(y) * scaleY_;
  }

  Input& input_;
  PointerRouter* pointers_;
  int width_, height_;
  float scaleX_ = 1, scaleY_ = 1;
  bool quit_ = false;
  bool resized_ = false;
  bool mouseDown_ = false;
  bool rightDown_ = false;  // the right button, dragging the view
  float stickH_ = 0, stickV_ = 0;
  float lookH_ = 0, lookV_ = 0;  // the right stick, which looks around
  bool leftTrigger_ = false, rightTrigger_ = false;
  bool controllers_ = false;  // the controller subsystem started
  SDL_GameController* controller_ = nullptr;
  SDL_JoystickID controllerId_ = -1;
  std::array<SDL_FingerID, kMaxTouches> fingers_{};
  std::array<bool, kMaxTouches> fingerUsed_{};
  int shownVisible_ = -1, shownLocked_ = -1;  // what SDL was last told; -1 before the first time
};

}  // namespace prowl
