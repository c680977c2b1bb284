#include "platform/ui/minimap_view.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene.h"
#include "platform/services/minimap.h"

namespace prowl {
namespace {

struct MarkerPass {
  Vec3 centre;
  float radius, cx, cy, pixelsPerUnit, markerPixels, alpha;
  UiDrawList& out;

  void visit(const SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    for (const auto& comp : o.components())
      if (const auto* m = dynamic_cast<const MinimapMarker*>(comp.get()); m && m->enabled() && m->active()) {
        const Vec3 p = m->position();
        const float dx = p.x - centre.x, dz = p.z - centre.z;
        if (dx * dx + dz * dz > radius * radius) continue;
        const float half = std::max(0.0f, m->size) * markerPixels / 2;
        Color c = m->color;
        c.a = clamp01(c.a) * alpha;
        if (half <= 0 || c.a <= 0) continue;
        const float x = cx + dx * pixelsPerUnit, y = cy + dz * pixelsPerUnit;
        out.quads.push_back({{x - half, y - half, x + half, y + half}, c});
      }
    for (const auto& ch : o.children()) visit(*ch);
  }
};

}  // namespace

const SceneObject* MinimapView::centreObject() const {
  if (const SceneObject* c = centre.tryGet(); c && c->activeInHierarchy()) return c;
  return centreTag.empty() ? nullptr : object().scene().findWithTag(centreTag);
}

void MinimapView::draw(const ScreenRect& rect, float alpha, UiDrawList& out) const {
  Color panel = panelColor;
  panel.a = clamp01(panel.a) * alpha;
  if (panel.a > 0) out.quads.push_back({rect, panel});
  const SceneObject* c = centreObject();
  if (!c || radius <= 0) return;
  const float half = std::min(rect.width(), rect.height()) / 2;
  const float cx = (rect.left + rect.right) / 2, cy = (rect.bottom + rect.top) / 2;
  Color dot = centreColor;
  dot.a = clamp01(dot.a) * alpha;
  if (const float d = std::max(0.0f, centrePixels) / 2; d > 0 && dot.a > 0)
    out.quads.push_back({{cx - d, cy - d, cx + d, cy + d}, dot});
  MarkerPass pass{c->transform().position(), radius, cx, cy, half / radius, markerPixels, alpha, out};
  for (const auto& root : object().scene().roots()) pass.visit(*root);
}

}  // namespace prowl
