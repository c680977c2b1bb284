// Keeps the mission's prey in sight under the HUD: the parts of each object
// in `fade` (the minimap as a whole; each button of the button grid) fade to
// `fadedAlpha` while they cover a prey animal on the screen, and come back
// when the animal is clear of them. Only the parts over the animal fade, so
// the rest of the grid stays as it was; fading changes only how a part looks:
// its buttons still take presses.
//
// An animal covers the screen box from its feet to `preyHeight` above them,
// as wide as it is tall. Each part gets a GroupSwitches of its own for the
// fading, beside any it has, so whatever else sets a part's groups keeps
// its say.
#pragma once

#include <vector>

#include "game/hud/hud_sight.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/ui/group_switches.h"
#include "platform/ui/ui_rect.h"

namespace prowl {

class ClearView : public Component {
 public:
  std::vector<Ref<SceneObject>> fade;
  float fadedAlpha = 0.25f;
  float fadeSeconds = 0.2f;  // from one alpha to the other
  float preyHeight = 1.6f;   // metres
  float farthest = 80;       // metres: prey farther off is too small to hide

  // Whether `part` (the map, or one button) is faded because a prey is behind it.
  [[nodiscard]] bool hiding(const SceneObject& part) const;

  void onFrame() override;

  static void describe(ClassBuilder<ClearView>& c) {
    c.field("fade", &ClearView::fade)
        .field("fadedAlpha", &ClearView::fadedAlpha)
        .field("fadeSeconds", &ClearView::fadeSeconds)
        .field("preyHeight", &ClearView::preyHeight)
        .field("farthest", &ClearView::farthest);
  }

 private:
  struct Part {
    Ref<SceneObject> object;
    Ref<UiRect> rect;
    Ref<GroupSwitches> group;  // ours, added to the part
    bool hiding = false;
  };
  // Taken once, active or not; which parts show is looked at each frame.
  void collect(SceneObject& o);
  void addPart(SceneObject& o);

  HudSight sight_;
  std::vector<Part> parts_;
  std::vector<ScreenRect> prey_;  // this frame's prey boxes; capacity kept
};

}  // namespace prowl
