#include "game/player/strike_reach.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "game/animals/animal_controller.h"
#include "game/animals/species.h"
#include "platform/anim/animation_state_machine.h"
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"

namespace prowl {

namespace {

float flat(Vec3 v) { return std::hypot(v.x, v.z); }

// The point of a capsule's axis nearest to `from` on the ground plane, and
// the capsule's radius; a body without one counts as a half-unit ball.
Vec3 nearestAxisPoint(const SceneObject& animal, Vec3 from, float& radius) {
  const Transform& t = animal.transform();
  const CapsuleCollider* c = animal.find<CapsuleCollider>();
  if (!c) {
    radius = 0.5f;
    return t.position();
  }
  radius = c->radius;
  Vec3 axis;
  (c->axis == 0 ? axis.x : c->axis == 1 ? axis.y : axis.z) = 1;
  const float half = std::max(0.0f, c->height / 2 - c->radius);
  const Vec3 a = t.toWorld(c->center - axis * half);
  const Vec3 ab = t.toWorld(c->center + axis * half) - a;
  const float len2 = ab.x * ab.x + ab.z * ab.z;
  float s = 0;
  if (len2 > 1e-6f) s = std::clamp(((from - a).x * ab.x + (from - a).z * ab.z) / len2, 0.0f, 1.0f);
  return a + ab * s;
}

// The bearing in degrees off `heading` (radians) at which a strike meets the animal:
// its middle's while that lies within the aim cone, else
// that of the part of its body axis nearest the middle that does, so a long
// body running beside the predator is struck where it reaches into the cone.
// False when no part of it does.
bool bearingIntoCone(const SceneObject& animal, Vec3 from, float heading, float& bearing) {
  const Transform& t = animal.transform();
  const auto offOf = [&](Vec3 p) {
    const Vec3 d = p - from;
    return std::remainder((std::atan2(d.x, d.z) - heading) * kRadToDeg, 360.0f);
  };
  if (const float off = offOf(t.position()); std::fabs(off) <= kAimCone) {
    bearing = off;
    return true;
  }
  const CapsuleCollider* c = animal.find<CapsuleCollider>();
  if (!c) return false;
  Vec3 axis;
  (c->axis == 0 ? axis.x : c->axis == 1 ? axis.y : axis.z) = 1;
  const float half = std::max(0.0f, c->height / 2 - c->radius);
  const Vec3 mid = t.toWorld(c->center), end = t.toWorld(c->center + axis * half) - mid;
  // Out from the middle towards either end, a few steps each way.
  constexpr int kSteps = 4;
  for (int i = 0; i <= kSteps; ++i)
    for (const float side : {1.0f, -1.0f}) {
      const float off = offOf(mid + end * (side * static_cast<float>(i) / kSteps));
      if (std::fabs(off) <= kAimCone) {
        bearing = off;
        return true;
      }
    }
  return false;
}

float gapTo(const SceneObject& animal, Vec3 from, Vec3 shift) {
  float radius = 0;
  const Vec3 p = nearestAxisPoint(animal, from - shift, radius) + shift;
  return std::max(0.0f, flat(p - from) - radius);
}

}  // namespace

SceneObject* objectBelow(const SceneObject& from, std::string_view path) {
  auto* o = const_cast<SceneObject*>(&from);
  while (o && !path.empty()) {
    const std::size_t slash = path.find('/');
    o = o->child(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return o;
}

std::optional<StrikeTarget> strikeTarget(const SceneObject& predator, const PreyList& animals, float within,
                                         float peakTime) {
  const Transform& me = predator.transform();
  const Vec3 at = me.position();
  const Vec3 f = me.forward();
  const float heading = std::atan2(f.x, f.z);
  std::optional<StrikeTarget> best;
  for (const Ref<SceneObject>& ref : animals) {
    SceneObject* o = ref.tryGet();
    if (!o || !huntable(*o)) continue;
    const Vec3 d = o->transform().position() - at;
    const float centre = flat(d);
    if (centre > within) continue;
    if (best && centre >= best->centre) continue;
    float bearing = 0;
    if (!bearingIntoCone(*o, at, heading, bearing)) continue;
    StrikeTarget t;
    t.prey = o;
    t.bearing = bearing;
    t.centre = centre;
    t.gap = gapTo(*o, at, {});
    Vec3 run;
    if (const auto* agent = o->find<NavigationAgent>(); agent && agent->enabled()) run = agent->velocity();
    t.gapAtPeak = gapTo(*o, at, Vec3{run.x, 0, run.z} * peakTime);
    best = t;
  }
  return best;
}

StrikeReach strikeReachOf(const SceneObject& predator, const char* state) {
  StrikeReach r;
  const auto* machine = predator.find<AnimationStateMachine>();
  const AnimationController* controller = machine ? machine->controller() : nullptr;
  if (!controller || controller->layers.empty()) return r;
  const AnimLayer& layer = controller->layers.front();
  const int index = layer.state(state);
  if (index < 0) return r;
  const AnimState& s = layer.states[static_cast<std::size_t>(index)];
  float nearestAtWindUp = 1e9f;
  for (const AnimTrack& track : s.tracks) {
    if (track.property != TrackProperty::Position || track.keys.empty()) continue;
    const SceneObject* paw = objectBelow(predator, track.path);
    const SphereCollider* ball = paw ? paw->find<SphereCollider>() : nullptr;
    if (!ball) continue;
    r.pawRadius = std::max(r.pawRadius, ball->radius);
    const float restReach = flat(track.keys.front().value);
    for (const AnimKey& k : track.keys) {
      const float reach = flat(k.value) + ball->radius;
      if (reach > r.farthest) {
        r.farthest = reach;
        r.peakTime = static_cast<float>(k.time);
      }
      // The nearest the paw comes before it goes out: the wind-up.
      if (r.farthest <= restReach + ball->radius + 1e-3f)
        nearestAtWindUp = std::min(nearestAtWindUp, flat(k.value) + ball->radius);
    }
  }
  r.drawnIn = nearestAtWindUp < 1e9f ? nearestAtWindUp : 0;
  // A strike that bounds on (root motion) carries the paws further by then.
  if (r.known() && machine->rootMotion) r.farthest += s.forwardSpeed * r.peakTime;
  return r;
}

bool huntable(const SceneObject& animal) {
  if (!animal.activeInHierarchy() || !animal.compareTag(kLandTag)) return false;
  const auto* a = animal.find<AnimalController>();
  return a && a->enabled() && !a->deathBool;
}

void gatherPrey(const Scene& scene, PreyList& out) {
  out.clear();
  for (SceneObject* o : scene.findAllWithTag(kLandTag)) out.emplace_back(o);
}

}  // namespace prowl
