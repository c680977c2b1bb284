// Keeps the mission's prey in sight under the HUD: each object in `fade`
// (the minimap, the button grid) fades to `fadedAlpha` while one of its
// drawn parts covers a prey animal on the screen, and comes back when the
// animal is clear of it. Fading changes only how the part looks: its
// buttons still take presses.
//
// An animal covers the screen box from its feet to `preyHeight` above them,
// as wide as it is tall; each object needs a GroupSwitches to fade.
#pragma once

#include <vector>

#include "game/hud/hud_sight.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/ui/ui_rect.h"

namespace prowl {

class ClearView : public Component {
 public:
  std::vector<Ref<SceneObject>> fade;
  float fadedAlpha = 0.25f;
  float fadeSeconds = 0.2f;  // from one alpha to the other
  float preyHeight = 1.6f;   // metres
  float farthest = 80;       // metres: prey farther off is too small to hide

  // Whether `o`'s fading now says a prey is behind it.
  [[nodiscard]] bool hiding(const SceneObject& o) const;

  void onFrame() override;

  static void describe(ClassBuilder<ClearView>& c) {
    c.field("fade", &ClearView::fade)
        .field("fadedAlpha", &ClearView::fadedAlpha)
        .field("fadeSeconds", &ClearView::fadeSeconds)
        .field("preyHeight", &ClearView::preyHeight)
        .field("farthest", &ClearView::farthest);
  }

 private:
  // The drawn parts (an image or the map) under each object in `fade`,
  // taken once, active or not; which of them show is looked at each frame.
  struct Part {
    Ref<SceneObject> object;
    std::size_t fade;  // index into `fade`
  };
  void collect(SceneObject& o, std::size_t fade);

  HudSight sight_;
  std::vector<Part> parts_;
  std::vector<ScreenRect> prey_;  // this frame's prey boxes; capacity kept
  std::vector<bool> hiding_;
};

}  // namespace prowl
