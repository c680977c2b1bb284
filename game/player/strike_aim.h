// The aim of a strike: on the predator's object, it turns the paws' frame
// (the object the attack clips move the paws in) toward the prey a strike is
// meant for (strike_reach.h), so a lunge or a swipe pressed a little off
// line still finds the animal in front. Only the paws bend: the body keeps
// the heading and the place the stick gave it.
//
// The attack clips call `strikeBegin` as a swing starts and `strikeEnd` once
// its reach is spent; in between the frame follows the meant prey until the
// paws are at their farthest, then holds, and eases home after the swing.
#pragma once

#include <string>

#include "game/player/strike_reach.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class StrikeAim : public Component {
 public:
  // The paws' frame, a path under the predator.
  std::string paws = "Paws";
  // How far the meant prey may stand beyond the lunge's reach and still
  // draw the paws toward it.
  float beyondReach = 1.5f;
  // The most the frame turns in a second while it follows the prey, and
  // while it eases home with the paws coming back.
  float turnRate = 720;
  float homeRate = 150;

  void strikeBegin();
  void strikeEnd();

  // Degrees the paws' frame is turned off the heading now.
  [[nodiscard]] float aim() const { return yaw_; }
  // The prey the swing under way bends toward; null when none.
  [[nodiscard]] const SceneObject* meant() const { return prey_.tryGet(); }

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<StrikeAim>& c);

 private:
  void follow();
  void turnTo(float yaw);

  Ref<SceneObject> frame_{"frame"};
  Ref<SceneObject> prey_{"prey"};
  PreyList animals_;
  StrikeReach reach_;
  bool striking_ = false;
  float swingTime_ = 0;
  float wanted_ = 0;
  float yaw_ = 0;
};

void registerStrikeAim();

}  // namespace prowl
