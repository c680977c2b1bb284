#include "game/hud/way_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/hud/first_hunt_coach.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/ui/minimap_view.h"

namespace prowl {
namespace {

bool drawn(const SceneObject& o) { return (o.find<Image>() || o.find<MinimapView>()) && o.find<UiRect>(); }

}  // namespace

void WayFinder::collect(SceneObject& o) {
  // The button grid's own rectangle is empty: its buttons are the cards.
  if (drawn(o)) {
    cards_.emplace_back(&o);
    return;
  }
  for (const auto& ch : o.children())
    if (drawn(*ch)) cards_.emplace_back(ch.get());
}

void WayFinder::keepOut(const SceneObject& arrow, float& x, float& y, float cx, float cy) const {
  const HudScreen& scr = sight_.screen();
  const float h = arrowPixels / 2;
  // The box of the arrow and its distance, moved by (dx, dy).
  struct Box {
    float left, bottom, right, top;
  };
  const auto box = [&](float dx, float dy) {
    return Box{std::min(x - h, x + cx - 50) + dx, std::min(y - h, y + cy - 14) + dy,
               std::max(x + h, x + cx + 50) + dx, std::max(y + h, y + cy + 14) + dy};
  };
  // Whether the box lies under a card that shows, and which.
  const auto under = [&](const Box& b, ScreenRect& hit) {
    for (const Ref<SceneObject>& ref : cards_) {
      const SceneObject* card = ref.tryGet();
      // The other arrow is a card to this one, but no arrow to itself.
      if (card == &arrow || (card && card->parent() == &arrow)) continue;
      const UiRect* rect = card && card->activeInHierarchy() ? card->find<UiRect>() : nullptr;
      if (!rect) continue;
      hit = rect->screenRect(scr.width, scr.height);
      if (b.left < hit.right && hit.left < b.right && b.bottom < hit.top && hit.bottom < b.top) return true;
    }
    return false;
  };
  // Out of one card at a time, the shortest way that stays on the screen,
  // one that lands under no other card first: cards stacked beside each
  // other (the call under the map's legend) are left on their free side.
  for (int round = 0; round < 4; ++round) {
    const Box b = box(0, 0);
    ScreenRect c;
    if (!under(b, c)) return;
    const float ways[4][2] = {{c.left - clearGap - b.right, 0},
                              {c.right + clearGap - b.left, 0},
                              {0, c.bottom - clearGap - b.top},
                              {0, c.top + clearGap - b.bottom}};
    float best = 1e9f, dx = 0, dy = 0;
    for (const auto& w : ways) {
      const Box m = box(w[0], w[1]);
      if (m.left < 0 || m.bottom < 0 || m.right > scr.width || m.top > scr.height) continue;
      // A way into another card counts as longer than any free way.
      ScreenRect other;
      const float d = std::fabs(w[0]) + std::fabs(w[1]) + (under(m, other) ? scr.width + scr.height : 0);
      if (d < best) {
        best = d;
        dx = w[0];
        dy = w[1];
      }
    }
    x += dx;
    y += dy;
  }
}

void WayFinder::onFrame() {
  if (!sight_.looked()) {
    // On the first frame, when every component of the level has started.
    sight_.look(object().scene());
    player_ = object().scene().findWithTag("target");
    for (const Ref<SceneObject>& k : keepClear)
      if (SceneObject* o = k.tryGet()) collect(*o);
    object().scene().forEach([&](SceneObject& o) {
      if (const auto* coach = o.find<FirstHuntCoach>(); coach && coach->card)
        cards_.emplace_back(coach->card.tryGet());
    });
    // The prey arrow is placed first, so the water arrow keeps clear of it.
    if (SceneObject* a = preyArrow.tryGet()) {
      cards_.emplace_back(a);
      if (SceneObject* d = a->child("Distance")) cards_.emplace_back(d);
    }
  }
  const SceneObject* player = player_.tryGet();
  const bool seeing = player && sight_.aim(engine());
  const Vec3 from = player ? player->transform().position() : Vec3{};

  Vec3 prey;
  float preyMetres = 0;
  bool showPrey = false;
  float x = 0, y = 0, ux = 0, uy = 1;
  if (seeing && sight_.nearestPrey(from, prey, preyMetres)) {
    // A prey in sight and near is the one being chased: an arrow towards
    // another, off the screen, however near, would only turn the player
    // away from it.
    bool chasing = false;
    sight_.forEachPrey([&](const MinimapMarker& m) {
      const Vec3 at = m.position();
      chasing = chasing || (std::hypot(at.x - from.x, at.z - from.z) < inSightMetres &&
                            sight_.onScreen(sight_.project(at)));
    });
    const ScreenPoint p = sight_.project(prey);
    showPrey = !chasing && !sight_.onScreen(p);
    if (showPrey) edgePoint(p, x, y, ux, uy);
  }
  place(preyArrow.tryGet(), showPrey, x, y, ux, uy, preyMetres);

  const bool drinkingNow = drinking && drinking->activeSelf();
  const bool thirsty = water && water->fillAmount() < thirstyBelow && !drinkingNow;
  Vec3 spot;
  float waterMetres = 0;
  bool showWater = false;
  if (seeing && thirsty && sight_.nearestWater(from, spot, waterMetres)) {
    showWater = true;
    const ScreenPoint p = sight_.project(spot);
    if (sight_.onScreen(p, arrowPixels)) {
      // In view: hang over the place, pointing at it, kept clear of the HUD's edges.
      const HudScreen& scr = sight_.screen();
      x = std::clamp(p.x, sideMargin, std::max(sideMargin, scr.width - sideMargin));
      y = std::clamp(p.y + hover, bottomMargin, std::max(bottomMargin, scr.height - topMargin));
      const float len = std::hypot(p.x - x, p.y - y);
      ux = len > 1 ? (p.x - x) / len : 0;
      uy = len > 1 ? (p.y - y) / len : -1;
    } else {
      edgePoint(p, x, y, ux, uy);
    }
  }
  place(waterArrow.tryGet(), showWater, x, y, ux, uy, waterMetres);
}

void WayFinder::edgePoint(const ScreenPoint& p, float& x, float& y, float& ux, float& uy) const {
  const HudScreen& s = sight_.screen();
  const float len = std::hypot(p.dx, p.dy);
  ux = len > 0 ? p.dx / len : 0;
  uy = len > 0 ? p.dy / len : -1;
  // Out along the way from the middle until the first side of the margins' rectangle.
  const float across = std::max(1.0f, s.width / 2 - sideMargin);
  const float up = std::max(1.0f, s.height / 2 - topMargin),
              down = std::max(1.0f, s.height / 2 - bottomMargin);
  const float t = std::min(std::fabs(ux) > 1e-4f ? across / std::fabs(ux) : 1e9f, uy > 1e-4f    ? up / uy
                                                                                  : uy < -1e-4f ? down / -uy
                                                                                                : 1e9f);
  x = s.width / 2 + ux * t;
  y = s.height / 2 + uy * t;
}

void WayFinder::place(SceneObject* arrow, bool show, float x, float y, float ux, float uy, float metres) {
  if (!arrow) return;
  if (arrow->activeSelf() != show) arrow->setActive(show);
  if (!show) return;
  const float h = arrowPixels / 2;
  // The distance sits inward of the arrow, clear of it whichever way it points.
  const float gap = h + labelGap + std::fabs(ux) * 50 + std::fabs(uy) * 14;
  const float cx = -ux * gap, cy = -uy * gap;
  keepOut(*arrow, x, y, cx, cy);
  if (UiRect* r = arrow->find<UiRect>()) {
    // Pinned to the screen's bottom-left corner, so offsets are screen pixels.
    r->anchorMin = r->anchorMax = Vec3{0, 0, 0};
    r->offsetMin = Vec3{x - h, y - h, 0};
    r->offsetMax = Vec3{x + h, y + h, 0};
  }
  const float turn = -std::atan2(ux, uy) / kDegToRad;
  if (Image* img = arrow->find<Image>()) img->turn = turn;
  if (SceneObject* face = arrow->child("Face"))
    if (Image* img = face->find<Image>()) img->turn = turn;
  if (SceneObject* d = arrow->child("Distance")) {
    if (UiRect* r = d->find<UiRect>()) {
      r->anchorMin = r->anchorMax = Vec3{0.5f, 0.5f, 0};
      r->offsetMin = Vec3{cx - 50, cy - 14, 0};
      r->offsetMax = Vec3{cx + 50, cy + 14, 0};
    }
    if (TextLabel* label = d->find<TextLabel>()) {
      char text[24];
      const int n = std::snprintf(text, sizeof text, "%ld m", std::lround(metres));
      if (n > 0 && label->text != std::string_view(text, static_cast<std::size_t>(n)))
        label->text.assign(text, static_cast<std::size_t>(n));
    }
  }
}

}  // namespace prowl
