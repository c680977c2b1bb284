#include "platform/window/sdl_input.h"

#include <cmath>

#include "platform/core/input.h"
#include "platform/ui/pointer_router.h"

namespace prowl {

int keyCodeFromSdl(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE:
      return key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return key::Return;
    case SDLK_SPACE:
      return key::Space;
    case SDLK_UP:
      return key::Up;
    case SDLK_DOWN:
      return key::Down;
    case SDLK_LEFT:
      return key::Left;
    case SDLK_RIGHT:
      return key::Right;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return key::Shift;
    default:
      break;
  }
  // SDL's letter and digit keys carry their lower-case ASCII codes, which
  // are the game's codes as well.
  if ((k >= SDLK_a && k <= SDLK_z) || (k >= SDLK_0 && k <= SDLK_9)) return static_cast<int>(k);
  return -1;
}

SdlInput::SdlInput(Input& input, PointerRouter* pointers, int width, int height)
    : input_(input), pointers_(pointers), width_(width), height_(height) {
  setWindowSize(width, height);
  // A missing controller subsystem only means no controller.
  controllers_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlInput::~SdlInput() {
  if (controller_) SDL_GameControllerClose(controller_);
  input_.setControllerAxes(0, 0);
  input_.setLookStick(0, 0);
  if (controllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInput::setWindowSize(int width, int height) {
  width_ = width;
  height_ = height;
  if (pointers_) pointers_->setScreenSize(static_cast<float>(width), static_cast<float>(height));
}

void SdlInput::setPointScale(float x, float y) {
  scaleX_ = x;
  scaleY_ = y;
}

bool SdlInput::takeResize() {
  const bool was = resized_;
  resized_ = false;
  return was;
}

void SdlInput::poll() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
}

int SdlInput::touchSlot(SDL_FingerID finger, bool claim) {
  for (int i = 0; i < kMaxTouches; ++i)
    if (fingerUsed_[i] && fingers_[i] == finger) return i;
  if (!claim) return -1;
  for (int i = 0; i < kMaxTouches; ++i)
    if (!fingerUsed_[i]) {
      fingerUsed_[i] = true;
      fingers_[i] = finger;
      return i;
    }
  return -1;  // more fingers than the game follows: the extra one is ignored
}

void SdlInput::stick(std::uint8_t axis, std::int16_t value) {
  float v = static_cast<float>(value) / 32767.0f;
  switch (axis) {
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
      // A trigger is a button to the game: pressed past half its travel,
      // let go under a third, so a finger resting on it does not flicker.
      const int code = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? key::PadLeftTrigger : key::PadRightTrigger;
      bool& held = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? leftTrigger_ : rightTrigger_;
      if (!held && v > 0.5f) {
        held = true;
        input_.press(code);
      } else if (held && v < 0.33f) {
        held = false;
        input_.release(code);
      }
      return;
    }
    default:
      break;
  }
  if (std::fabs(v) < kStickDeadZone) v = 0;
  // SDL's sticks are positive downwards; the game's "Vertical" is positive
  // forwards, and looking up is positive too.
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      stickH_ = v;
      break;
    case SDL_CONTROLLER_AXIS_LEFTY:
      stickV_ = -v;
      break;
    case SDL_CONTROLLER_AXIS_RIGHTX:
      lookH_ = v;
      input_.setLookStick(lookH_, lookV_);
      return;
    case SDL_CONTROLLER_AXIS_RIGHTY:
      lookV_ = -v;
      input_.setLookStick(lookH_, lookV_);
      return;
    default:
      return;
  }
  input_.setControllerAxes(stickH_, stickV_);
}

int controllerButtonKey(std::uint8_t b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_START:
    case SDL_CONTROLLER_BUTTON_BACK:
      return key::Escape;
    case SDL_CONTROLLER_BUTTON_A:
      return key::PadA;
    case SDL_CONTROLLER_BUTTON_B:
      return key::PadB;
    case SDL_CONTROLLER_BUTTON_X:
      return key::PadX;
    case SDL_CONTROLLER_BUTTON_Y:
      return key::PadY;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return key::PadLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return key::PadRightShoulder;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return key::PadLeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return key::PadRightStick;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return key::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return key::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return key::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return key::Right;
    default:
      return -1;
  }
}

void SdlInput::button(std::uint8_t b, bool down) {
  const int code = controllerButtonKey(b);
  if (code < 0) return;
  if (down)
    input_.press(code);
  else
    input_.release(code);
}

void SdlInput::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
      // A finger or button held while the window loses focus never sees its
      // release; let go of everything rather than leave a stick pushed. SDL
      // sends these only to a window that had focus or was shown, so a
      // window made hidden never reports looking away.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_HIDDEN ||
          e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
        input_.noteFocusLost();
        if (pointers_) pointers_->cancelAll();
        mouseDown_ = rightDown_ = false;
        input_.setLookDragging(Input::LookSource::MouseButton, false);
        fingerUsed_.fill(false);
      }
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
          e.window.event == SDL_WINDOWEVENT_RESTORED)
        input_.noteFocusBack();
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resized_ = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int code = keyCodeFromSdl(e.key.keysym.sym);
      if (code < 0) break;
      // Auto-repeat is not a new press; press() ignores a held key anyway.
      if (e.type == SDL_KEYDOWN)
        input_.press(code);
      else
        input_.release(code);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touches come as their own events; SDL's mouse copies of them would press twice.
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      // The right button drags the view round wherever the mouse is, over
      // the buttons too, since it presses none of them.
      if (e.button.button == SDL_BUTTON_RIGHT) {
        rightDown_ = e.type == SDL_MOUSEBUTTONDOWN;
        input_.setLookDragging(Input::LookSource::MouseButton, rightDown_);
        break;
      }
      if (e.button.button != SDL_BUTTON_LEFT || !pointers_) break;
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        mouseDown_ = true;
        pointers_->pointerDown(kMousePointer, mouseX(e.button.x), mouseY(e.button.y));
      } else if (mouseDown_) {
        mouseDown_ = false;
        pointers_->pointerUp(kMousePointer, mouseX(e.button.x), mouseY(e.button.y));
      }
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      if (rightDown_ && width_ > 0 && height_ > 0)
        input_.addLookDrag(static_cast<float>(e.motion.xrel) * scaleX_ / static_cast<float>(width_),
                           -static_cast<float>(e.motion.yrel) * scaleY_ / static_cast<float>(height_));
      // Moves with the button up are hovering, which the router shows on buttons.
      if (!pointers_) break;
      pointers_->pointerMove(kMousePointer, mouseX(e.motion.x), mouseY(e.motion.y));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (!pointers_) break;
      const int slot = touchSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (slot < 0) break;
      const int id = kMousePointer + 1 + slot;
      const float x = e.tfinger.x * static_cast<float>(width_);
      const float y = (1.0f - e.tfinger.y) * static_cast<float>(height_);
      if (e.type == SDL_FINGERDOWN)
        pointers_->pointerDown(id, x, y);
      else if (e.type == SDL_FINGERMOTION)
        pointers_->pointerMove(id, x, y);
      else {
        pointers_->pointerUp(id, x, y);
        fingerUsed_[slot] = false;
      }
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (!controller_) {
        controller_ = SDL_GameControllerOpen(e.cdevice.which);
        if (controller_) controllerId_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_));
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (controller_ && e.cdevice.which == controllerId_) {
        SDL_GameControllerClose(controller_);
        controller_ = nullptr;
        controllerId_ = -1;
        stickH_ = stickV_ = lookH_ = lookV_ = 0;
        input_.setControllerAxes(0, 0);
        input_.setLookStick(0, 0);
        if (leftTrigger_) input_.release(key::PadLeftTrigger);
        if (rightTrigger_) input_.release(key::PadRightTrigger);
        leftTrigger_ = rightTrigger_ = false;
      }
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (e.caxis.which == controllerId_) stick(e.caxis.axis, e.caxis.value);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (e.cbutton.which == controllerId_) button(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    default:
      break;
  }
}

void SdlInput::applyPointerMode() {
  const int visible = input_.pointerVisible() ? 1 : 0;
  const int locked = input_.pointerLocked() ? 1 : 0;
  if (visible != shownVisible_) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    shownVisible_ = visible;
  }
  if (locked != shownLocked_) {
    // Without a window system that can grab the mouse this fails; the
    // pointer then just stays free.
    SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
    shownLocked_ = locked;
  }
}

}  // namespace prowl
