// The in-reach cue: on the predator's object, it watches the prey a strike
// is meant for (strike_reach.h) while that prey is near, and lays a gold,
// glowing, pulsing ring on the ground under it, with the word "Strike!" on
// the HUD, exactly while an Attack pressed now would land on it: its nearest
// flank, where its running carries it by the time the lunge is at its
// farthest, within the lunge's reach, and far enough out that the drawn-in
// paws begin a fresh blow. Out of reach nothing is drawn at all: a ring
// that shows only says "strike now", never "not yet".
//
// The cue goes with the HUD: while the HUD is faded out (a panel over the
// level) it watches nothing and is never lit.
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
  // The word shown with the lit ring, a path under the predator.
  std::string word = "HUD/StrikeNow";
  // The HUD, a path under the predator, whose group switches it follows.
  std::string hud = "HUD";
  // The ring lies under the meant prey this close to the predator's pivot.
  float showWithin = 9;
  Color litColor{1, 0.78f, 0.12f, 1};
  Color litGlow{0.5f, 0.3f, 0, 1};
  // Seconds past the paws' farthest that a fleeing prey's run is reckoned
  // on: the swing starts with the next frame's clips.
  float lead = 0.06f;
  // How much wider than the prey's body the ring lies.
  float margin = 0.35f;
  // The lit ring shrinks by up to this share of its size and swells back,
  // this many times a second, so it catches the eye at the edge of the view.
  float pulse = 0.15f;
  float pulseRate = 3;

  [[nodiscard]] bool lit() const { return lit_; }
  // The animal the cue watches (the ring lies under it while lit); null
  // while none is near in front.
  [[nodiscard]] const SceneObject* prey() const { return shownUnder_.tryGet(); }
  [[nodiscard]] const StrikeReach& reach() const { return reach_; }

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<ReachCue>& c);

 private:
  void show(bool lit);
  void hide();

  Ref<SceneObject> ring_{"ring"};
  Ref<SceneObject> word_{"word"};
  Ref<Material> material_{"material"};
  Ref<GroupSwitches> hud_{"hud"};
  Ref<SceneObject> shownUnder_{"shownUnder"};
  PreyList animals_;
  StrikeReach reach_;
  bool lit_ = false;
  bool drawnLit_ = false;
  float litFor_ = 0;
};

void registerReachCue();

}  // namespace prowl
