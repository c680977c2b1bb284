/*
 * Fades HUD parts that lie over prey on the screen. The first frame splits the listed objects into
 * parts, each with its own group; every frame then projects nearby prey to screen boxes, tests
 * each part against them and moves its alpha a step. With no player or no active camera the box
 * list stays empty, so the parts return to full alpha.
 */
#include "game/hud/clear_view.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/minimap_view.h"

namespace prowl {
namespace {

bool overlap(const ScreenRect& a, const ScreenRect& b) {
  // Strict comparisons: rectangles that only share an edge do not overlap.
  return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

bool drawn(const SceneObject& o) { return (o.find<Image>() || o.find<MinimapView>()) && o.find<UiRect>(); }

}  // namespace

bool ClearView::hiding(const SceneObject& part) const {
  for (const Part& p : parts_)
    if (p.object.tryGet() == &part) return p.hiding;
  return false;
}

void ClearView::addPart(SceneObject& o) {
  GroupSwitches& g = o.add<GroupSwitches>();
  parts_.push_back({&o, o.find<UiRect>(), &g, false});
}

void ClearView::collect(SceneObject& o) {
  // A part is drawn itself (the map); a group that is not (the button grid,
  // whose own rectangle is empty) has each drawn child as a part.
  if (drawn(o)) {
    addPart(o);
    return;
  }
  for (const auto& ch : o.children())
    if (drawn(*ch)) addPart(*ch);
}

void ClearView::onFrame() {
  // collect must run only once, since each run would add another GroupSwitches to the same parts.
  if (!sight_.looked()) {
    sight_.look(object().scene());
    for (const Ref<SceneObject>& f : fade)
      if (SceneObject* o = f.tryGet()) collect(*o);
  }
  prey_.clear();
  const SceneObject* player = object().scene().findWithTag("target");
  if (player && sight_.aim(engine())) {
    const Vec3 from = player->transform().position();
    sight_.forEachPrey([&](const MinimapMarker& m) {
      const Vec3 feet = m.position();
      // Distance is measured on the ground, so a height difference does not count.
      if (std::hypot(feet.x - from.x, feet.z - from.z) > farthest) return;
      const ScreenPoint low = sight_.project(feet);
      const ScreenPoint high = sight_.project(feet + Vec3{0, preyHeight, 0});
      if (!low.ahead || !high.ahead) return;
      // At least 8 units, so a distant animal still has a box. Feet at y 100 and head at 140
      // around x 300 give 280 to 320 by 100 to 140.
      const float h = std::max(8.0f, std::fabs(high.y - low.y));
      const float cx = (low.x + high.x) / 2;
      prey_.push_back({cx - h / 2, std::min(low.y, high.y), cx + h / 2, std::min(low.y, high.y) + h});
    });
  }
  const float dt = static_cast<float>(engine().clock().unscaledFrameDelta());
  // Unscaled time keeps the fade moving whatever the time scale. By default 0.75 of alpha is
  // crossed in 0.2 s, so a 0.02 s frame moves 0.075; with no fade time the step of 1 covers it at
  // once.
  const float step = fadeSeconds > 0 ? dt * (1 - fadedAlpha) / fadeSeconds : 1;
  for (Part& part : parts_) {
    const SceneObject* o = part.object.tryGet();
    GroupSwitches* g = part.group.tryGet();
    const UiRect* rect = part.rect.tryGet();
    if (!o || !g || !rect) continue;
    // Reset before the active test, so a part that is switched off reports false and heads back to
    // full alpha.
    part.hiding = false;
    if (o->activeInHierarchy() && !prey_.empty()) {
      const ScreenRect r = rect->screenRect(sight_.screen().width, sight_.screen().height);
      for (const ScreenRect& p : prey_) part.hiding = part.hiding || overlap(r, p);
    }
    const float want = part.hiding ? fadedAlpha : 1;
    const float a = g->alpha();
    if (a != want) g->setAlpha(a < want ? std::min(want, a + step) : std::max(want, a - step));
  }
}

}  // namespace prowl
