// Hides the player's HUD whenever the level hides its gameplay canvas (the
// pause menu, game over, level cleared), so a panel is read on its own and
// no button under it can be mistaken for one of its own. The HUD's group
// takes the gameplay canvas's alpha and input switches every frame.
#pragma once

#include <string>

#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/ui/group_switches.h"

namespace prowl {

class HudFollowsGameplay : public Component {
 public:
  std::string gameplay = "Canvas/GamePlay";  // the level's gameplay canvas, a scene path

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<HudFollowsGameplay>& c) {
    c.field("gameplay", &HudFollowsGameplay::gameplay);
  }

 private:
  Ref<GroupSwitches> source_;
};

}  // namespace prowl
