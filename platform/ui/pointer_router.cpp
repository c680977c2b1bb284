/*
 * Turns pointer events into button clicks, joystick drags and view drags. A press takes a slot,
 * finds the object under it by searching the canvases from the last drawn back to the first, then
 * climbs that object's parents to the stick or button that receives it. Later moves and the
 * release act on what the slot holds; the release searches again only to confirm a click.
 */
#include "platform/ui/pointer_router.h"

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/group_switches.h"
#include "platform/ui/image.h"
#include "platform/ui/touch_joystick.h"
#include "platform/ui/ui_drawing.h"

namespace prowl {
namespace {

// Buttons and sticks count even when disabled, so they still stop a press, whereas a disabled
// image on its own lets it through.
bool takesPress(const SceneObject& o) {
  for (const auto& comp : o.components()) {
    const Component* c = comp.get();
    if (dynamic_cast<const Button*>(c) || dynamic_cast<const TouchJoystick*>(c)) return true;
    if (const auto* img = dynamic_cast<const Image*>(c); img && img->enabled()) return true;
  }
  return false;
}

struct HitTest {
  float x, y, width, height;

  // The top-most object under the point in `o`'s subtree: later children
  // first, then the object itself.
  const SceneObject* in(const SceneObject& o, bool root) const {
    if (!o.activeInHierarchy()) return nullptr;
    if (!root) {
      const Canvas* c = o.find<Canvas>();
      if (c && c->enabled()) return nullptr;  // a canvas of its own
    }
    const auto& kids = o.children();
    // Children are tried without checking this object's rectangle, so one that sticks out of its
    // parent can still be hit.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if (const SceneObject* hit = in(**it, false)) return hit;
    if (takesPress(o) && GroupSwitches::blocksInputAt(o) && uiRectOf(o, width, height).contains(x, y))
      return &o;
    return nullptr;
  }
};

// What a press on `hit` reaches: the nearest stick or button at or above it,
// up to its canvas.
Component* receiverOf(const SceneObject& hit) {
  // The canvas check comes last, so a button on the canvas object itself is found before the climb
  // stops.
  for (const SceneObject* p = &hit; p; p = p->parent()) {
    if (auto* s = p->find<TouchJoystick>(); s && s->enabled()) return s;
    if (auto* b = p->find<Button>()) return b;
    if (const Canvas* c = p->find<Canvas>(); c && c->enabled()) break;
  }
  return nullptr;
}

}  // namespace

PointerRouter::PointerRouter(Engine& engine) : engine_(engine) {}

void PointerRouter::setScreenSize(float w, float h) {
  width_ = w;
  height_ = h;
}

void PointerRouter::collectCanvases() { canvasesInDrawOrder(engine_.scene(), canvases_); }

float PointerRouter::scale() const { return engine_.interfaceScale().scaleFor(height_); }

const SceneObject* PointerRouter::hitAt(float x, float y) {
  const float k = scale();
  return hitAtLayout(x / k, y / k);
}

const SceneObject* PointerRouter::hitAtLayout(float x, float y) {
  collectCanvases();
  const HitTest test{x, y, layoutWidth(), layoutHeight()};
  for (auto it = canvases_.rbegin(); it != canvases_.rend(); ++it)
    if (const SceneObject* hit = test.in((*it)->object(), true)) return hit;
  return nullptr;
}

Component* PointerRouter::targetAt(float x, float y) {
  const SceneObject* hit = hitAt(x, y);
  return hit ? receiverOf(*hit) : nullptr;
}

Component* PointerRouter::targetAtLayout(float x, float y) {
  const SceneObject* hit = hitAtLayout(x, y);
  return hit ? receiverOf(*hit) : nullptr;
}

bool PointerRouter::freeAt(float x, float y) { return hitAt(x, y) == nullptr; }

void PointerRouter::updateLooking() {
  engine_.input().setLookDragging(Input::LookSource::Pointers, looking());
}

PointerRouter::Pointer* PointerRouter::find(int id) {
  // A released slot keeps its old id and an unused one holds 0, so the id counts only while down
  // is set.
  for (Pointer& p : pointers_)
    if (p.down && p.id == id) return &p;
  return nullptr;
}

PointerRouter::Pointer* PointerRouter::freeSlot() {
  for (Pointer& p : pointers_)
    if (!p.down) return &p;
  return nullptr;
}

void PointerRouter::pointerDown(int id, float x, float y) {
  Pointer* p = find(id);
  if (p) {
    // A second down without an up: the window lost the up; let the first go.
    if (TouchJoystick* s = p->stick.tryGet()) s->endDrag();
  } else {
    p = freeSlot();
  }
  // A press dropped here has no slot, so its later moves count as hovering and its release is
  // ignored.
  if (!p) return;  // more fingers than anyone has
  p->id = id;
  p->down = true;
  p->button = nullptr;
  p->stick = nullptr;
  p->look = false;
  p->x = x;
  p->y = y;
  const SceneObject* hit = hitAt(x, y);
  if (!hit) {
    p->look = true;
    updateLooking();
    return;
  }
  // With no receiver the slot stays down but empty, so a press on a backdrop neither drags the
  // view nor hovers until it is released.
  Component* target = receiverOf(*hit);
  if (auto* s = dynamic_cast<TouchJoystick*>(target)) {
    for (const Pointer& other : pointers_)
      if (&other != p && other.down && other.stick == s) return;  // one thumb per stick
    p->stick = s;
    const float k = scale();
    s->beginDrag(uiRectOf(s->object(), layoutWidth(), layoutHeight()), x / k, y / k);
  } else if (auto* b = dynamic_cast<Button*>(target)) {
    p->button = b;
  }
}

void PointerRouter::pointerMove(int id, float x, float y) {
  if (Pointer* p = find(id)) {
    if (TouchJoystick* s = p->stick.tryGet()) {
      const float k = scale();
      s->drag(uiRectOf(s->object(), layoutWidth(), layoutHeight()), x / k, y / k);
    }
    // The step since the last event as a share of the screen: 50 pixels across a width of 1000
    // gives 0.05.
    if (p->look && width_ > 0 && height_ > 0)
      engine_.input().addLookDrag((x - p->x) / width_, (y - p->y) / height_);
    p->x = x;
    p->y = y;
    return;
  }
  hovered_ = dynamic_cast<Button*>(targetAt(x, y));
}

void PointerRouter::pointerUp(int id, float x, float y) {
  Pointer* p = find(id);
  if (!p) return;
  // Cleared before the click, so pressed() no longer counts this pointer while click() runs.
  p->down = false;
  if (TouchJoystick* s = p->stick.tryGet()) s->endDrag();
  // Sliding off the button and releasing elsewhere gives no click, but sliding back on first does.
  if (Button* b = p->button.tryGet(); b && targetAt(x, y) == b) b->click();
  p->button = nullptr;
  p->stick = nullptr;
  if (p->look) {
    p->look = false;
    // Recomputed over all slots, since another finger may still be dragging the view.
    updateLooking();
  }
}

void PointerRouter::cancelAll() {
  for (Pointer& p : pointers_) {
    if (!p.down) continue;
    if (TouchJoystick* s = p.stick.tryGet()) s->endDrag();
    p.down = false;
    p.button = nullptr;
    p.stick = nullptr;
    p.look = false;
  }
  hovered_ = nullptr;
  updateLooking();
}

bool PointerRouter::pressed(const Button& b) const {
  // Stays true while the pointer has slid off the button, until it is released or cancelled.
  for (const Pointer& p : pointers_)
    if (p.down && p.button.tryGet() == &b) return true;
  return false;
}

bool PointerRouter::hovered(const Button& b) const { return hovered_.tryGet() == &b; }

bool PointerRouter::looking() const {
  for (const Pointer& p : pointers_)
    if (p.down && p.look) return true;
  return false;
}

int PointerRouter::pointersDown() const {
  int n = 0;
  for (const Pointer& p : pointers_) n += p.down;
  return n;
}

}  // namespace prowl
