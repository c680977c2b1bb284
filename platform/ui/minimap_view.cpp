/*
 * Draws the round map as quads: the rim and panel discs, the markers in range, the centre arrow
 * and, when needed, an arrow towards a guide. The draw method works out the map's axes from the
 * centre's heading and hands them to a MarkerPass, which walks the scene once, adding marks and
 * noting the nearest guide as it goes. The guide arrow therefore has to wait until the walk is
 * done.
 */
#include "platform/ui/minimap_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/scene.h"
#include "platform/ui/minimap.h"

namespace prowl {
namespace {

Color faded(Color c, float alpha) {
  c.a = clamp01(c.a) * alpha;
  return c;
}

struct MarkerPass {
  Vec3 centre;
  float rightX, rightZ, aheadX, aheadZ;  // the map's axes on the ground
  float radius, cx, cy, pixelsPerUnit, markerPixels, alpha;
  UiDrawList& out;
  bool guideOnMap = false;
  float nearestGuide = std::numeric_limits<float>::max();
  float guideX = 0, guideY = 0;  // map axes, world units

  void visit(const SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    for (const auto& comp : o.components())
      if (const auto* m = dynamic_cast<const MinimapMarker*>(comp.get()); m && m->enabled() && m->active()) {
        const Vec3 p = m->position();
        const float dx = p.x - centre.x, dz = p.z - centre.z;
        // Dot products turn the ground offset into map axes. With a heading of (1, 0), right is
        // (0, -1) and ahead is (1, 0), so an offset of (10, 0) becomes x 0, y 10: straight up the
        // map.
        const float x = dx * rightX + dz * rightZ, y = dx * aheadX + dz * aheadZ;
        const float d2 = dx * dx + dz * dz;
        const bool onMap = d2 <= radius * radius;
        // Guides are noted before the size and alpha checks below, so one too small or faint to
        // draw still counts.
        if (m->guide) {
          guideOnMap = guideOnMap || onMap;
          if (d2 < nearestGuide) {
            nearestGuide = d2;
            guideX = x;
            guideY = y;
          }
        }
        if (!onMap) continue;
        const float half = std::max(0.0f, m->size) * markerPixels / 2;
        const Color c = faded(m->color, alpha);
        if (half <= 0 || c.a <= 0) continue;
        const float sx = cx + x * pixelsPerUnit, sy = cy + y * pixelsPerUnit;
        out.quads.push_back({{sx - half, sy - half, sx + half, sy + half}, c, m->drawnShape()});
      }
    for (const auto& ch : o.children()) visit(*ch);
  }
};

void arrow(float x, float y, float pixels, float turn, Color c, UiDrawList& out) {
  if (pixels <= 0 || c.a <= 0) return;
  const float h = pixels / 2;
  UiQuad q{{x - h, y - h, x + h, y + h}, c, UiTexture::Arrow};
  q.turn = turn;
  out.quads.push_back(q);
}

}  // namespace

const SceneObject* MinimapView::centreObject() const {
  // A reference to an inactive object falls back to the tag.
  if (const SceneObject* c = centre.tryGet(); c && c->activeInHierarchy()) return c;
  return centreTag.empty() ? nullptr : object().scene().findWithTag(centreTag);
}

void MinimapView::draw(const ScreenRect& rect, float alpha, UiDrawList& out) const {
  const float half = std::min(rect.width(), rect.height()) / 2;
  const float cx = (rect.left + rect.right) / 2, cy = (rect.bottom + rect.top) / 2;
  // A rim a little wider than the map, then the map itself.
  if (const Color rim = faded(rimColor, alpha); rim.a > 0)
    out.quads.push_back({{cx - half, cy - half, cx + half, cy + half}, rim, UiTexture::Disc});
  const float inner = std::max(0.0f, half - 3);
  if (const Color panel = faded(panelColor, alpha); panel.a > 0)
    out.quads.push_back({{cx - inner, cy - inner, cx + inner, cy + inner}, panel, UiTexture::Disc});
  const SceneObject* c = centreObject();
  // The radius check also keeps inner / radius below from dividing by zero.
  if (!c || radius <= 0) return;

  // The centre's heading on the ground; straight up the map when it looks
  // straight up or down.
  const Vec3 f = c->transform().forward();
  const float flen = std::sqrt(f.x * f.x + f.z * f.z);
  const float ax = flen > 1e-4f ? f.x / flen : 0, az = flen > 1e-4f ? f.z / flen : 1;
  MarkerPass pass{
      c->transform().position(), 1, 0, 0, 1, radius, cx, cy, inner / radius, markerPixels, alpha, out};
  float centreTurn = 0;
  if (headingUp) {
    // Right of a heading (ax, az) in a left-handed frame seen from above.
    pass.rightX = az;
    pass.rightZ = -ax;
    pass.aheadX = ax;
    pass.aheadZ = az;
  } else {
    // atan2(ax, az) is the clockwise angle from world z, while turns are counter-clockwise, hence
    // the minus: a heading along world x gives -90 degrees, in radians.
    centreTurn = -std::atan2(ax, az);
  }
  for (const auto& root : object().scene().roots()) pass.visit(*root);

  arrow(cx, cy, centrePixels, centreTurn, faded(centreColor, alpha), out);
  if (!pass.guideOnMap && pass.nearestGuide < std::numeric_limits<float>::max()) {
    const float len = std::sqrt(pass.guideX * pass.guideX + pass.guideY * pass.guideY);
    if (len > 0) {
      const float ux = pass.guideX / len, uy = pass.guideY / len;
      // Pulled in by a little over half the arrow's size so that its tip stays inside the map:
      // with inner 57 and 18 pixels, the middle sits at 46.2 and the tip at 55.2.
      const float at = std::max(0.0f, inner - guidePixels * 0.6f);
      arrow(cx + ux * at, cy + uy * at, guidePixels, -std::atan2(ux, uy), faded(guideColor, alpha), out);
    }
  }
}

}  // namespace prowl
