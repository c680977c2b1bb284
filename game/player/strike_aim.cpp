#include "game/player/strike_aim.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace prowl {

namespace {
// Longer than either swing: a swing cut short (by a jump) never calls
// strikeEnd, and must not leave the paws turned.
constexpr float kLongestSwing = 1.2f;
}  // namespace

void StrikeAim::onStart() {
  frame_ = objectBelow(object(), paws);
  gatherPrey(object().scene(), animals_);
  reach_ = strikeReachOf(object(), "Attack");
}

void StrikeAim::follow() {
  const auto t = strikeTarget(object(), animals_, reach_.farthest + beyondReach, reach_.peakTime);
  prey_ = t ? t->prey : nullptr;
  wanted_ = t ? std::clamp(t->bearing, -kAimCone, kAimCone) : 0.0f;
}

void StrikeAim::strikeBegin() {
  striking_ = true;
  swingTime_ = 0;
  follow();
  // The paws are drawn in at the body as a swing starts, so the frame may
  // turn at once: nothing the eye follows jumps.
  turnTo(wanted_);
}

void StrikeAim::strikeEnd() {
  striking_ = false;
  prey_ = nullptr;
  wanted_ = 0;
}

void StrikeAim::turnTo(float yaw) {
  yaw_ = yaw;
  if (SceneObject* f = frame_.tryGet()) f->transform().setLocalRotation(Quat::euler(0, yaw_, 0));
}

void StrikeAim::onFrame() {
  const auto dt = static_cast<float>(engine().clock().frameDelta());
  if (striking_) {
    swingTime_ += dt;
    // Past the paws' farthest the blow is thrown: it no longer follows.
    if (swingTime_ <= reach_.peakTime) follow();
    if (swingTime_ > kLongestSwing) strikeEnd();
  }
  if (yaw_ == wanted_) return;
  const float step = (striking_ ? turnRate : homeRate) * dt;
  turnTo(yaw_ + std::clamp(wanted_ - yaw_, -step, step));
}

void StrikeAim::describe(ClassBuilder<StrikeAim>& c) {
  c.field("paws", &StrikeAim::paws)
      .field("beyondReach", &StrikeAim::beyondReach)
      .field("turnRate", &StrikeAim::turnRate)
      .field("homeRate", &StrikeAim::homeRate)
      .method("strikeBegin", &StrikeAim::strikeBegin)
      .method("strikeEnd", &StrikeAim::strikeEnd);
}

void registerStrikeAim() { ClassRegistry::add<StrikeAim>("StrikeAim"); }

}  // namespace prowl
