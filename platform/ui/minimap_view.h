// The minimap on the HUD: a square panel that shows, around a centre object,
// every active minimap marker within a world radius, each at its ground
// position relative to the centre (world x to the right, world z up), in its
// own colour and size.
//
// The centre is the `centre` reference, or else the first active object
// tagged `centreTag` ("target", the player's animal). With no centre only
// the panel is drawn; with one, a dot marks it in the middle, under the
// markers.
#pragma once

#include <string>

#include "platform/core/class_registry.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/ui_rect.h"

namespace prowl {

class MinimapView : public Component {
 public:
  // Scene fields.
  Ref<SceneObject> centre{"centre"};
  std::string centreTag = "target";
  float radius = 60;  // world units from the centre to the panel's edge
  Color panelColor{0.05f, 0.1f, 0.05f, 0.55f};
  float markerPixels = 8;            // a marker of size 1 is this many pixels across
  Color centreColor{1, 1, 1, 0.9f};  // the dot in the middle: where the centre object is
  float centrePixels = 6;

  [[nodiscard]] const SceneObject* centreObject() const;
  // Panel and markers into the draw list, faded by `alpha` (the groups above).
  void draw(const ScreenRect& rect, float alpha, UiDrawList& out) const;

  static void describe(ClassBuilder<MinimapView>& c) {
    c.field("centre", &MinimapView::centre)
        .field("centreTag", &MinimapView::centreTag)
        .field("radius", &MinimapView::radius)
        .field("panelColor", &MinimapView::panelColor)
        .field("markerPixels", &MinimapView::markerPixels)
        .field("centreColor", &MinimapView::centreColor)
        .field("centrePixels", &MinimapView::centrePixels);
  }
};

}  // namespace prowl
