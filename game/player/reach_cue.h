// The in-reach cue: on the predator's object, it lays a ring on the ground
// under the prey a strike is meant for (strike_reach.h) while that prey is
// near, pale while it stands out of reach and gold, glowing, while an
// Attack pressed now would land on it: its nearest flank, where its running
// carries it by the time the lunge is at its farthest, within the lunge's
// reach, and far enough out that the drawn-in paws begin a fresh blow.
//
// The ring goes with the HUD: while the HUD is faded out (a panel over the
// level) it lies under nothing and is never lit.
//
// lit() is the one answer to "would a strike land now?": true exactly on the
// frames the ring is drawn gold (what a novice player reads off the screen).
#pragma once

#include <string>

#include "game/player/strike_reach.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/render/material.h"
#include "platform/ui/group_switches.h"

namespace prowl {

class ReachCue : public Component {
 public:
  // The ring, a path under the predator; its Material colours every dash.
  std::string ring = "ReachRing";
  // The HUD, a path under the predator, whose group switches it follows.
  std::string hud = "HUD";
  // The ring lies under the meant prey this close to the predator's pivot.
  float showWithin = 9;
  Color paleColor{0.95f, 0.93f, 0.85f, 0.55f};
  Color litColor{1, 0.78f, 0.12f, 1};
  Color litGlow{0.5f, 0.3f, 0, 1};
  // Seconds past the paws' farthest that a fleeing prey's run is reckoned
  // on: the swing starts with the next frame's clips.
  float lead = 0.06f;
  // How much wider than the prey's body the ring lies.
  float margin = 0.35f;

  [[nodiscard]] bool lit() const { return lit_; }
  // The animal the ring lies under; null while it is hidden.
  [[nodiscard]] const SceneObject* prey() const { return shownUnder_.tryGet(); }
  [[nodiscard]] const StrikeReach& reach() const { return reach_; }

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<ReachCue>& c);

 private:
  void show(bool lit);
  void hide();

  Ref<SceneObject> ring_{"ring"};
  Ref<Material> material_{"material"};
  Ref<GroupSwitches> hud_{"hud"};
  Ref<SceneObject> shownUnder_{"shownUnder"};
  PreyList animals_;
  StrikeReach reach_;
  bool lit_ = false;
  bool drawnLit_ = false;
};

void registerReachCue();

}  // namespace prowl
