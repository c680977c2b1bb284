/*
 * Lights a ring under the prey a strike could reach, together with a word. Each frame asks
 * `strikeTarget` for one prey, compares its gaps with the reach taken at the start, then either
 * hides the cue or places, turns and pulses the ring. `hide` and `show` keep the objects' switches
 * and the lit state in step.
 */
#include "game/player/reach_cue.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animation_state_machine.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"

namespace prowl {

namespace {
constexpr std::string_view kColor = "_Color";
constexpr std::string_view kEmission = "_EMISSION";
constexpr std::string_view kEmissionColor = "_EmissionColor";
// Lying just over the ground, under the prey's feet.
constexpr float kOverGround = 0.05f;
}  // namespace

void ReachCue::onStart() {
  ring_ = objectBelow(object(), ring);
  word_ = objectBelow(object(), word);
  if (SceneObject* r = ring_.tryGet()) material_ = r->find<Material>();
  if (SceneObject* h = objectBelow(object(), hud)) hud_ = h->find<GroupSwitches>();
  gatherPrey(object().scene(), animals_);
  // Read once, here. If the reach stays unknown, every frame takes the hiding path.
  reach_ = strikeReachOf(object(), "Attack");
  hide();
}

void ReachCue::hide() {
  lit_ = false;
  litFor_ = 0;
  shownUnder_ = nullptr;
  if (SceneObject* r = ring_.tryGet(); r && r->activeSelf()) r->setActive(false);
  if (SceneObject* w = word_.tryGet(); w && w->activeSelf()) w->setActive(false);
}

void ReachCue::show(bool lit) {
  SceneObject* r = ring_.tryGet();
  if (!r) return;
  if (r->activeSelf() != lit) r->setActive(lit);
  if (SceneObject* w = word_.tryGet(); w && w->activeSelf() != lit) w->setActive(lit);
  // The material needs its lit colours only once, so `drawnLit_` keeps later frames from writing
  // them again.
  if (Material* m = material_.tryGet(); m && lit && !drawnLit_) {
    MaterialData& d = m->data();
    d.setColor(kColor, litColor);
    d.enableKeyword(kEmission);
    d.setColor(kEmissionColor, litGlow);
    drawnLit_ = true;
  }
  lit_ = lit;
}

void ReachCue::onFrame() {
  const auto* machine = object().find<AnimationStateMachine>();
  const bool dead = machine && machine->getBool("dieBool");
  const GroupSwitches* h = hud_.tryGet();
  const bool hidden = h && h->effectiveAlpha() < 0.5f;
  // The target is sought for the moment the strike peaks, plus `lead`. A dead predator, a faded
  // HUD or an unknown reach skips the search altogether.
  const auto t = dead || hidden || !reach_.known()
                     ? std::nullopt
                     : strikeTarget(object(), animals_, showWithin, reach_.peakTime + lead);
  if (!t) {
    hide();
    return;
  }
  SceneObject& prey = *t->prey;
  // Two different gaps are tested: the one expected at the peak must be within the farthest reach,
  // and the present one no smaller than `drawnIn`. Both limits count as lit.
  const bool lit = t->gapAtPeak <= reach_.farthest && t->gap >= reach_.drawnIn;
  show(lit);
  shownUnder_ = &prey;
  if (!lit) {
    // Starting from zero again makes the next lit spell begin its pulse at full size.
    litFor_ = 0;
    return;
  }
  litFor_ += static_cast<float>(engine().clock().frameDelta());
  SceneObject* drawn = ring_.tryGet();
  if (!drawn) return;
  SceneObject& r = *drawn;
  const Transform& p = prey.transform();
  // Half a unit stands in for prey without a capsule. A lying capsule counts by half its length:
  // radius 0.4 and height 1.6 give 0.8, but 0.4 when upright.
  float size = 0.5f;
  if (const auto* c = prey.find<CapsuleCollider>())
    size = std::max(c->radius, c->axis == 1 ? 0 : c->height / 2);
  r.transform().setPosition(p.position() + Vec3{0, kOverGround, 0});
  r.transform().setRotation(Quat::euler(0, std::atan2(p.forward().x, p.forward().z) * kRadToDeg, 0));
  // It starts at its fullest, so the first lit frame is already plain, and
  // never grows past the prey's own ring size onto what lies beside it.
  const float swell = 1 - pulse * (1 - std::cos(litFor_ * pulseRate * 2 * kPi)) / 2;
  // With size 0.8, `margin` 0.2 and `pulse` 0.2, the scale swings between 1 and 0.8.
  const float s = (size + margin) * swell;
  r.transform().setLocalScale({s, 1, s});
}

void ReachCue::describe(ClassBuilder<ReachCue>& c) {
  c.field("ring", &ReachCue::ring)
      .field("showWithin", &ReachCue::showWithin)
      .field("litColor", &ReachCue::litColor)
      .field("litGlow", &ReachCue::litGlow)
      .field("lead", &ReachCue::lead)
      .field("margin", &ReachCue::margin)
      .field("word", &ReachCue::word)
      .field("pulse", &ReachCue::pulse)
      .field("pulseRate", &ReachCue::pulseRate);
}

void registerReachCue() { ClassRegistry::add<ReachCue>("ReachCue"); }

}  // namespace prowl
