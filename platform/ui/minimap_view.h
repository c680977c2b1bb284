// The minimap on the HUD: a round map that shows, around a centre object,
// every active minimap marker within a world radius, each at its ground
// position relative to the centre, as a mark in its own colour, size and
// shape.
//
// With `headingUp` (the default) the map turns with the centre object, so
// what lies ahead of it is up and what lies to its right is right, and an
// arrow in the middle points up; without it world x is right and world z
// up, and the arrow turns instead. When no guide marker is on the map, an
// arrow on the rim points towards the nearest one.
//
// The centre is the `centre` reference, or else the first active object
// tagged `centreTag` ("target", the player's animal). With no centre only
// the panel is drawn.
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
  bool headingUp = true;
  Color panelColor{0.05f, 0.1f, 0.05f, 0.55f};
  Color rimColor{0.9f, 0.85f, 0.7f, 0.6f};
  float markerPixels = 8;             // a marker of size 1 is this many pixels across
  Color centreColor{1, 1, 1, 0.95f};  // the arrow in the middle: where the centre object is
  float centrePixels = 18;
  Color guideColor{1, 0.85f, 0.2f, 1};  // the rim arrow towards the nearest guide marker
  float guidePixels = 18;

  [[nodiscard]] const SceneObject* centreObject() const;
  // Panel and markers into the draw list, faded by `alpha` (the groups above).
  void draw(const ScreenRect& rect, float alpha, UiDrawList& out) const;

  static void describe(ClassBuilder<MinimapView>& c) {
    c.field("centre", &MinimapView::centre)
        .field("centreTag", &MinimapView::centreTag)
        .field("radius", &MinimapView::radius)
        .field("headingUp", &MinimapView::headingUp)
        .field("panelColor", &MinimapView::panelColor)
        .field("rimColor", &MinimapView::rimColor)
        .field("markerPixels", &MinimapView::markerPixels)
        .field("centreColor", &MinimapView::centreColor)
        .field("centrePixels", &MinimapView::centrePixels)
        .field("guideColor", &MinimapView::guideColor)
        .field("guidePixels", &MinimapView::guidePixels);
  }
};

}  // namespace prowl
