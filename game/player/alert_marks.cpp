/*
 * Gives each animal gathered at the start a switched-off copy of the mark template, kept beside it
 * as a pair. Each frame walks those pairs, decides afresh whether each mark shows, and moves the
 * showing ones over their animals. The pair list is filled only at the start, so an animal added
 * later gets no mark.
 */
#include "game/player/alert_marks.h"

#include <cmath>

#include "game/animals/animal_controller.h"
#include "game/player/strike_reach.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"

namespace prowl {

namespace {
constexpr float kBobHeight = 0.08f;
constexpr float kBobPerSecond = 1.5f;

// Height of the body's top above the animal's pivot. An upright capsule (axis 1) reaches half its
// height over its centre, a lying one only its radius: with the centre at 0.5, height 1.2 and
// radius 0.3, that is 1.1 upright and 0.8 lying. Without a capsule it falls back to 1.
float topOf(const SceneObject& animal) {
  const auto* c = animal.find<CapsuleCollider>();
  if (!c) return 1;
  return c->center.y + (c->axis == 1 ? c->height / 2 : c->radius);
}
}  // namespace

void AlertMarks::onStart() {
  if (SceneObject* h = objectBelow(object(), hud)) hud_ = h->find<GroupSwitches>();
  SceneObject* templ = objectBelow(object(), mark);
  if (!templ) return;
  templ->setActive(false);
  PreyList animals;
  gatherPrey(object().scene(), animals);
  pairs_.reserve(animals.size());
  for (const Ref<SceneObject>& a : animals) {
    SceneObject& copy = engine().instantiate(*templ);
    copy.setActive(false);
    pairs_.push_back({a, &copy});
  }
}

bool AlertMarks::marked(const SceneObject& animal) const {
  for (const Pair& p : pairs_)
    if (p.animal.tryGet() == &animal) {
      const SceneObject* m = p.mark.tryGet();
      return m && m->activeSelf();
    }
  return false;
}

void AlertMarks::onFrame() {
  clock_ += static_cast<float>(engine().clock().frameDelta());
  // A full sine wave 1.5 times a second, 0.08 either way, so a mark travels 0.16 from lowest to
  // highest.
  const float bob = kBobHeight * std::sin(clock_ * kBobPerSecond * 2 * kPi);
  const Vec3 me = transform().position();
  const GroupSwitches* h = hud_.tryGet();
  const bool hidden = h && h->effectiveAlpha() < 0.5f;
  shown_ = 0;
  for (Pair& p : pairs_) {
    SceneObject* m = p.mark.tryGet();
    if (!m) continue;
    // A destroyed animal leaves `a` null, which makes `show` false below and switches its mark
    // off.
    const SceneObject* a = p.animal.tryGet();
    const auto* c = a ? a->find<AnimalController>() : nullptr;
    const bool show = !hidden && c && huntable(*a) && c->startAttack &&
                      distance(a->transform().position(), me) <= showWithin;
    if (m->activeSelf() != show) m->setActive(show);
    if (!show) continue;
    ++shown_;
    m->transform().setPosition(a->transform().position() + Vec3{0, topOf(*a) + above + bob, 0});
  }
}

void AlertMarks::describe(ClassBuilder<AlertMarks>& c) {
  c.field("mark", &AlertMarks::mark)
      .field("showWithin", &AlertMarks::showWithin)
      .field("above", &AlertMarks::above);
}

void registerAlertMarks() { ClassRegistry::add<AlertMarks>("AlertMarks"); }

}  // namespace prowl
