#include "game/hud/way_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace prowl {

void WayFinder::onFrame() {
  if (!sight_.looked()) {
    // On the first frame, when every component of the level has started.
    sight_.look(object().scene());
    player_ = object().scene().findWithTag("target");
  }
  const SceneObject* player = player_.tryGet();
  const bool seeing = player && sight_.aim(engine());
  const Vec3 from = player ? player->transform().position() : Vec3{};

  Vec3 prey;
  float preyMetres = 0;
  bool showPrey = false;
  float x = 0, y = 0, ux = 0, uy = 1;
  if (seeing && sight_.nearestPrey(from, prey, preyMetres)) {
    const ScreenPoint p = sight_.project(prey);
    showPrey = !sight_.onScreen(p);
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
      // Inward of the arrow, clear of it whichever way it points.
      const float gap = h + labelGap + std::fabs(ux) * 50 + std::fabs(uy) * 14;
      const float cx = -ux * gap, cy = -uy * gap;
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
