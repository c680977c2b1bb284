/*
 * Drives animation from two lists of raw pointers, one of state machines and one of rigs, owning
 * neither. A registered component points back through system_, which doubles as its membership
 * mark: join sets it, and each removal here clears it. A frame runs the machines before the rigs.
 */
#include "platform/anim/animation_system.h"

#include <algorithm>

#include "platform/anim/animation_state_machine.h"
#include "platform/anim/rig.h"
#include "platform/core/engine.h"

namespace prowl {

AnimationSystem::AnimationSystem() {
  machines_.reserve(64);
  rigs_.reserve(64);
}

AnimationSystem::~AnimationSystem() {
  for (AnimationStateMachine* m : machines_) m->system_ = nullptr;
  for (Rig* r : rigs_) r->system_ = nullptr;
}

void AnimationSystem::join(Rig& r) {
  // A component may be offered twice, on creation and on scene activation; a second entry would
  // make it run twice a frame.
  if (r.system_ == this) return;
  r.system_ = this;
  rigs_.push_back(&r);
}

void AnimationSystem::join(AnimationStateMachine& m) {
  if (m.system_ == this) return;
  m.system_ = this;
  machines_.push_back(&m);
}

void AnimationSystem::sceneActivated(Scene& scene) {
  // Machines normally join as they are created; this catches a scene that
  // was activated before the system was told about its components.
  scene.forEach([this](SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components())
      if (auto* m = dynamic_cast<AnimationStateMachine*>(c.get()))
        join(*m);
      else if (auto* r = dynamic_cast<Rig*>(c.get()))
        join(*r);
  });
}

void AnimationSystem::sceneDeactivating(Scene&) {
  // Clearing system_ along with the lists lets the same components join again later; left set,
  // join would turn them away.
  for (AnimationStateMachine* m : machines_) m->system_ = nullptr;
  machines_.clear();
  for (Rig* r : rigs_) r->system_ = nullptr;
  rigs_.clear();
}

void AnimationSystem::componentCreated(Component& c) {
  if (auto* m = dynamic_cast<AnimationStateMachine*>(&c))
    join(*m);
  else if (auto* r = dynamic_cast<Rig*>(&c))
    join(*r);
}

void AnimationSystem::componentDestroyed(Component& c) {
  if (auto* r = dynamic_cast<Rig*>(&c); r && r->system_ == this) {
    r->system_ = nullptr;
    std::erase(rigs_, r);
    return;
  }
  auto* m = dynamic_cast<AnimationStateMachine*>(&c);
  if (!m || m->system_ != this) return;
  m->system_ = nullptr;
  std::erase(machines_, m);
}

void AnimationSystem::frame(double dt) {
  // By index and re-reading the size: an event may create machines, which
  // join at the end and start in the next frame.
  const std::size_t n = machines_.size();
  // Both bounds matter, since an advance may also remove machines: with n = 5 and two erased, the
  // loop ends at 3 instead of reading past the end.
  for (std::size_t i = 0; i < n && i < machines_.size(); ++i) {
    AnimationStateMachine* m = machines_[i];
    if (!m->activeAndEnabled() || m->object().pendingDestroy()) continue;
    double delta = dt;
    if (m->unscaledTime) {
      // These machines ignore time scaling but keep the cap: with a cap of 0.1, a 2 s stall
      // advances them 0.1 s.
      Engine& e = m->engine();
      delta = std::min(e.clock().unscaledFrameDelta(), e.project().maxFrameDelta);
    }
    m->advance(delta);
  }
  for (std::size_t i = 0; i < rigs_.size(); ++i) {
    Rig* r = rigs_[i];
    if (r->activeAndEnabled() && !r->object().pendingDestroy()) r->pose(dt, posing_);
  }
}

}  // namespace prowl
