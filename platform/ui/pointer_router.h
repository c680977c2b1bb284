// Touches and the mouse on the user interface: the window feeds pointer
// events in screen pixels (origin bottom-left, y up) and the router decides
// what each one presses, in layout units: pixels divided by the engine's
// interface scale, as the drawing lays the interface out.
//
// A press goes to the top-most thing under it: canvases with a higher sort
// order first, then later in tree order first. Things that take a press are
// images, buttons and touch joysticks on active objects whose groups block
// input; a group with blocksInput off lets the press through to what is
// below. A press on an image inside a button presses the button; a press on
// a plain image (a panel's backdrop) is swallowed. A button pressed and
// released under the same pointer is clicked (Button::click refuses while it
// takes no clicks); a touch joystick keeps its pointer until release, however
// far the finger wanders. Each pointer id is tracked on its own, so a thumb
// can hold the stick while another finger presses Attack.
//
// A press that lands on nothing at all (no button, stick or image: the
// world shows there) drags the view instead: its moves go to the frame's
// Input as look drags, in screen widths and heights, until it is let go.
//
// Add it to the engine with addSystem (the drawing asks it what is pressed),
// and remove it before it is destroyed. Events allocate nothing once the
// scratch list of canvases has grown to the scene's.
#pragma once

#include <array>
#include <vector>

#include "platform/core/engine_system.h"
#include "platform/core/handle.h"

namespace prowl {

class Engine;

class Button;
class Canvas;
class SceneObject;
class TouchJoystick;

class PointerRouter final : public EngineSystem {
 public:
  explicit PointerRouter(Engine& engine);

  // In pixels.
  void setScreenSize(float w, float h);
  [[nodiscard]] float screenWidth() const { return width_; }
  [[nodiscard]] float screenHeight() const { return height_; }
  // Pixels to a layout unit now, and the screen in layout units.
  [[nodiscard]] float scale() const;
  [[nodiscard]] float layoutWidth() const { return width_ / scale(); }
  [[nodiscard]] float layoutHeight() const { return height_ / scale(); }

  void pointerDown(int id, float x, float y);
  // A move of a pointer that is not down is the mouse hovering.
  void pointerMove(int id, float x, float y);
  void pointerUp(int id, float x, float y);
  // Lets go of every pointer without clicking (the window lost focus).
  void cancelAll();

  // For drawing button feedback: held down by some pointer / under a hovering mouse.
  [[nodiscard]] bool pressed(const Button& b) const;
  [[nodiscard]] bool hovered(const Button& b) const;
  // The number of pointers down now.
  [[nodiscard]] int pointersDown() const;
  // Some pointer is dragging the view.
  [[nodiscard]] bool looking() const;

  // What a press at pixel (x, y) would reach: the button or joystick it
  // lands on, or null (nothing there, or a backdrop swallows it).
  [[nodiscard]] Component* targetAt(float x, float y);
  // Whether nothing of the user interface at all is under (x, y).
  [[nodiscard]] bool freeAt(float x, float y);
  // The same at a point in layout units.
  [[nodiscard]] Component* targetAtLayout(float x, float y);

  void sceneDeactivating(Scene&) override { cancelAll(); }

 private:
  struct Pointer {
    int id = 0;
    bool down = false;
    Ref<Button> button{"pressed button"};
    Ref<TouchJoystick> stick{"dragged joystick"};
    bool look = false;  // dragging the view from the free screen
    float x = 0, y = 0;
  };
  static constexpr int kMaxPointers = 10;
  Pointer* find(int id);
  Pointer* freeSlot();
  void collectCanvases();
  [[nodiscard]] const SceneObject* hitAt(float x, float y);
  [[nodiscard]] const SceneObject* hitAtLayout(float x, float y);
  void updateLooking();

  Engine& engine_;
  float width_ = 0, height_ = 0;
  std::array<Pointer, kMaxPointers> pointers_{};
  Ref<Button> hovered_{"hovered button"};
  std::vector<const Canvas*> canvases_;  // scratch: draw order
};

}  // namespace prowl
