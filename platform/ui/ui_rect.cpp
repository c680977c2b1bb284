/*
 * Resolves anchors and offsets to pixels by recursing up to the canvas and placing each rectangle
 * in its parent's on the way back. Nothing is cached, so a changed field shows in the next call.
 */
#include "platform/ui/ui_rect.h"

#include "platform/ui/canvas.h"

namespace prowl {

ScreenRect UiRect::placeIn(const ScreenRect& parent) const {
  const float w = parent.width(), h = parent.height();
  // With the default fields in a 200 by 100 parent, the anchors meet at (100, 50) and the result
  // spans 50 to 150 across and 0 to 100 up.
  return {parent.left + anchorMin.x * w + offsetMin.x, parent.bottom + anchorMin.y * h + offsetMin.y,
          parent.left + anchorMax.x * w + offsetMax.x, parent.bottom + anchorMax.y * h + offsetMax.y};
}

ScreenRect UiRect::screenRect(float screenWidth, float screenHeight) const {
  const ScreenRect screen{0, 0, screenWidth, screenHeight};
  if (object().find<Canvas>()) return screen;
  for (const SceneObject* p = object().parent(); p; p = p->parent()) {
    if (const UiRect* r = p->find<UiRect>()) return placeIn(r->screenRect(screenWidth, screenHeight));
    if (p->find<Canvas>()) break;
  }
  return placeIn(screen);
}

Vec3 UiRect::pivotOnScreen(float screenWidth, float screenHeight) const {
  const ScreenRect r = screenRect(screenWidth, screenHeight);
  return {r.left + pivot.x * r.width(), r.bottom + pivot.y * r.height(), 0};
}

void UiRect::stretch() {
  anchorMin = {0, 0, 0};
  anchorMax = {1, 1, 0};
  offsetMin = offsetMax = {0, 0, 0};
}

void UiRect::setSize(const ScreenRect& parent, float width, float height) {
  const ScreenRect now = placeIn(parent);
  // Continuing that case, a new width of 60 gives left = 50 + 0.5 * 40 = 70, hence x offsets of
  // -30 and 30. The anchors stay untouched.
  const float left = now.left + pivot.x * (now.width() - width);
  const float bottom = now.bottom + pivot.y * (now.height() - height);
  const float anchorLeft = parent.left + anchorMin.x * parent.width();
  const float anchorBottom = parent.bottom + anchorMin.y * parent.height();
  const float anchorRight = parent.left + anchorMax.x * parent.width();
  const float anchorTop = parent.bottom + anchorMax.y * parent.height();
  offsetMin = {left - anchorLeft, bottom - anchorBottom, 0};
  offsetMax = {left + width - anchorRight, bottom + height - anchorTop, 0};
}

}  // namespace prowl
