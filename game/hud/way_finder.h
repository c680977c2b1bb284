// Where to go, on the HUD: two arrows that point the player's way.
//
// The prey arrow (on the player's prefab at HUD path "HUD/TargetArrow")
// points from near the screen's edge towards the nearest prey the mission
// asks for while that animal is off the screen, and is hidden (its object
// inactive) while the prey is in view or there is none. The water arrow
// ("HUD/WaterArrow") shows while the water bar is below `thirstyBelow` and
// the animal is not drinking: towards the nearest drinking place from the
// edge while it is off the screen, and hovering over it, pointing at it,
// while it is in view.
//
// Each arrow is an Image whose `turn` is the way it points on the screen
// (degrees counter-clockwise from straight up, as drawn), with a child
// TextLabel "Distance" reading the ground distance in whole metres followed
// by " m" ("42 m"), set on the arrow's inward side. A child "Face" (the
// arrow's bright inner image over its dark outline) turns with it.
//
// An arrow and its distance never sit under another HUD card: the parts in
// `keepClear` (a drawn part, or each drawn child of a group such as the
// button grid), the first hunt's hint card and, for the water arrow, the
// prey arrow, while they show, push the arrow the shortest way out of them,
// still pointing the same way.
#pragma once

#include <array>
#include <vector>

#include "game/hud/hud_sight.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_rect.h"

namespace prowl {

class WayFinder : public Component {
 public:
  Ref<SceneObject> preyArrow{"preyArrow"};
  Ref<SceneObject> waterArrow{"waterArrow"};
  Ref<Image> water{"water"};              // the water bar
  Ref<SceneObject> drinking{"drinking"};  // shown while the animal drinks
  // From half a bar: the first hunt's drink hint comes then and sends the
  // player after this arrow, and the nearest water may be a long run away.
  float thirstyBelow = 0.5f;
  // A prey nearer than this in view hides the prey arrow.
  float inSightMetres = 50;
  // Pixels in from the screen's edges that the arrows keep clear of: the
  // map and the buttons at the sides, the goal and the hints at the top.
  float sideMargin = 260;
  float topMargin = 190;
  float bottomMargin = 96;
  float arrowPixels = 56;
  float labelGap = 4;  // pixels between the arrow and its distance, towards the screen's middle
  float hover = 80;    // pixels above a drinking place in view
  std::vector<Ref<SceneObject>> keepClear;
  float clearGap = 6;  // pixels between an arrow's box and a card it keeps clear of

  void onFrame() override;

  static void describe(ClassBuilder<WayFinder>& c) {
    c.field("preyArrow", &WayFinder::preyArrow)
        .field("waterArrow", &WayFinder::waterArrow)
        .field("water", &WayFinder::water)
        .field("drinking", &WayFinder::drinking)
        .field("thirstyBelow", &WayFinder::thirstyBelow)
        .field("inSightMetres", &WayFinder::inSightMetres)
        .field("sideMargin", &WayFinder::sideMargin)
        .field("topMargin", &WayFinder::topMargin)
        .field("bottomMargin", &WayFinder::bottomMargin)
        .field("arrowPixels", &WayFinder::arrowPixels)
        .field("labelGap", &WayFinder::labelGap)
        .field("hover", &WayFinder::hover)
        .field("keepClear", &WayFinder::keepClear)
        .field("clearGap", &WayFinder::clearGap);
  }

 private:
  // Shows `arrow` at screen point (x, y) turned to point along (ux, uy), with
  // its distance; hides it when `show` is false.
  void place(SceneObject* arrow, bool show, float x, float y, float ux, float uy, float metres);
  // The point on the margins' rectangle along the way to `p` from the middle.
  void edgePoint(const ScreenPoint& p, float& x, float& y, float& ux, float& uy) const;

  // Taken once; which cards show is looked at each frame.
  void collect(SceneObject& o);
  // Moves (x, y) so the box of the arrow there and of its distance, centred
  // (cx, cy) from it, lies under no card that shows.
  void keepOut(const SceneObject& arrow, float& x, float& y, float cx, float cy) const;

  HudSight sight_;
  Ref<SceneObject> player_{"player"};
  std::vector<Ref<SceneObject>> cards_;
};

}  // namespace prowl
