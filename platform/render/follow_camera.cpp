#include "platform/render/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace prowl {
namespace {

constexpr float kDegrees = 57.2957795f;

// The shorter way round from `from` to `to`, in degrees.
float turnBetween(float from, float to) {
  float d = std::fmod(to - from, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

void collectTerrains(SceneObject& o, std::vector<Ref<TerrainCollider>>& out) {
  if (TerrainCollider* t = o.find<TerrainCollider>()) out.emplace_back(t);
  for (const auto& ch : o.children()) collectTerrains(*ch, out);
}

}  // namespace

SceneObject* FollowCamera::findTarget() {
  if (SceneObject* t = target.tryGet()) return t;
  if (targetTag.empty()) return nullptr;
  SceneObject* found = object().scene().findWithTag(targetTag);
  target = found;
  return found;
}

void FollowCamera::onStart() {
  world_ = engine().system<PhysicsWorld>();
  terrains_.clear();
  for (const auto& root : object().scene().roots()) collectTerrains(*root, terrains_);
  place(0, true);
}

void FollowCamera::shake(float amplitude, float seconds) {
  if (seconds <= 0 || amplitude <= 0) return;
  const float now = shakeLength_ > 0 ? shakeAmplitude_ * shakeLeft_ / shakeLength_ : 0;
  if (now > amplitude) return;
  shakeAmplitude_ = amplitude;
  shakeLeft_ = shakeLength_ = seconds;
}

Vec3 FollowCamera::nextShake(float dt) {
  if (shakeLeft_ <= 0) return {};
  shakeLeft_ = std::max(0.0f, shakeLeft_ - dt);
  shakeClock_ += dt;
  const float a = shakeAmplitude_ * shakeLeft_ / shakeLength_;
  // Unrelated frequencies on the three axes: a rattle, not a sway.
  const float t = shakeClock_ * 2 * kPi;
  return Vec3{std::sin(t * 31), std::sin(t * 23 + 1), std::sin(t * 37 + 2)} * a;
}

void FollowCamera::onFrame() {
  const auto dt = static_cast<float>(engine().clock().frameDelta());
  look(dt);
  place(dt, false);
  // On top of the sprung spot, which keeps its own state, so the jolt never
  // drags where the camera rests.
  shakeOffset_ = nextShake(dt);
  transform().setPosition(transform().position() + shakeOffset_);
}

float FollowCamera::groundUnder(Vec3 p) const {
  float ground = -1e30f;
  for (const Ref<TerrainCollider>& ref : terrains_)
    if (const TerrainCollider* t = ref.tryGet(); t && t->activeAndEnabled())
      if (const std::optional<float> h = t->heightAt(p)) ground = std::max(ground, *h);
  return ground;
}

// Sweeps the camera's free room from the target to the camera. Bodies (the
// animals, the player, a cabin) come and go and would make the view pump, so
// only still scenery counts: a cast that meets a body goes on past it.
Vec3 FollowCamera::unblocked(Vec3 from, Vec3 to) const {
  if (!world_) return to;
  const Vec3 line = to - from;
  const float length = line.length();
  if (length < 1e-3f) return to;
  const Vec3 dir = line / length;
  float start = 0;
  for (int pass = 0; pass < 4 && start < length; ++pass) {
    const auto hit = world_->sphereCast(from + dir * start, dir, clearance, length - start);
    if (!hit) return to;
    const float at = start + hit->distance;
    if (!hit->object().find<RigidBody>()) return from + dir * std::max(at, 0.0f);
    start = at + clearance * 2 + 0.05f;
  }
  return to;
}

// The share of the way to its goal that a first-order lag of `lag`
// seconds closes in `dt`: never more than all of it, so the followed value
// creeps up on its goal from one side and can never swing past it.
float FollowCamera::catchUp(float lag, float dt) {
  if (lag <= 0) return 1;
  if (dt <= 0) return 0;
  return 1 - std::exp(-dt / lag);
}

void FollowCamera::look(float dt) {
  const Input& in = engine().input();
  // A drag in this frame counts as looking too, held or not (a script's
  // look has no finger to hold).
  const bool looking = in.lookHeld() || in.lookDragX() != 0 || in.lookDragY() != 0;
  orbit_ += in.lookDragX() * dragTurn + in.lookStickX() * stickTurn * dt;
  orbit_ = std::clamp(orbit_, -180.0f, 180.0f);
  if (looking) {
    lookLeft_ = lookHold;
    return;
  }
  // Let go: after a moment the view drifts home behind the target.
  lookLeft_ = std::max(0.0f, lookLeft_ - dt);
  if (lookLeft_ <= 0) orbit_ -= orbit_ * catchUp(returnLag, dt);
}

void FollowCamera::place(float dt, bool snap) {
  SceneObject* t = findTarget();
  if (!t) return;
  const Transform& tt = t->transform();
  // Only the heading counts: a target leaning on a slope must not swing the
  // camera into the ground.
  const Vec3 f = tt.forward();
  const float targetYaw =
      std::hypot(f.x, f.z) > 1e-3f ? std::atan2(f.x, f.z) * kDegrees : (placed_ ? yaw_ : 0.0f);
  snap = snap || !placed_;
  if (snap) {
    yaw_ = targetYaw;
    orbit_ = 0;
    pivot_ = tt.position();
  } else {
    // The shortfall taken the short way round, a share of it each frame.
    yaw_ += turnBetween(yaw_, targetYaw) * catchUp(turnLag, dt);
    yaw_ = std::fmod(yaw_ + 540.0f, 360.0f) - 180.0f;
    pivot_ += (tt.position() - pivot_) * catchUp(positionLag, dt);
  }
  placed_ = true;
  const float viewYaw = yaw_ + orbit_;
  const Vec3 heading{std::sin(viewYaw / kDegrees), 0, std::cos(viewYaw / kDegrees)};
  // The camera and the point it aims at hang off the same followed pivot
  // and heading, so the view turns exactly as far as the heading does: a
  // lagging position aiming at a leading point would swing past the turn.
  const Vec3 pivot = pivot_;
  const Vec3 focus = pivot + Vec3::up() * lookHeight + heading * lookAhead;
  Vec3 wanted = pivot - heading * distance + Vec3::up() * height;
  // Over a hill behind the target the camera rises rather than looking out
  // from inside it.
  wanted.y = std::max(wanted.y, groundUnder(wanted) + clearance * 2);
  if (snap) spring_ = wanted;
  // Only the height is sprung on its own, so a hill's rise behind the
  // target lifts the view smoothly.
  spring_ = {wanted.x, snap ? wanted.y : spring_.y + (wanted.y - spring_.y) * catchUp(positionLag, dt),
             wanted.z};

  // The spring may lag into a slope the target has just walked over, and a
  // tree may stand on the view line: the blocking tests come after it.
  Vec3 pos = spring_;
  pos.y = std::max(pos.y, groundUnder(pos) + clearance);
  const Vec3 eye = pivot + Vec3::up() * std::max(lookHeight, 1.0f);
  const Vec3 full = pos;
  pos = unblocked(eye, full);
  // Under a roof (a cave, a ledge) the high spot is cut off close to the
  // target; a low one behind it, under the roof, keeps the target in view.
  if (prowl::distance(pos, full) > 1e-3f) {
    const Vec3 low = unblocked(eye, eye - heading * (distance * 0.7f) + Vec3::up() * (clearance * 2));
    if (prowl::distance(low, eye) > prowl::distance(pos, eye)) pos = low;
  }
  pos.y = std::max(pos.y, groundUnder(pos) + clearance);

  Transform& own = transform();
  own.setPosition(pos);
  const Vec3 look = focus - pos;
  if (look.length() > 1e-4f) own.setRotation(Quat::lookRotation(look));
}

void FollowCamera::describe(ClassBuilder<FollowCamera>& c) {
  c.field("target", &FollowCamera::target)
      .field("targetTag", &FollowCamera::targetTag)
      .field("distance", &FollowCamera::distance)
      .field("height", &FollowCamera::height)
      .field("lookAhead", &FollowCamera::lookAhead)
      .field("lookHeight", &FollowCamera::lookHeight)
      .field("positionLag", &FollowCamera::positionLag)
      .field("turnLag", &FollowCamera::turnLag)
      .field("dragTurn", &FollowCamera::dragTurn)
      .field("stickTurn", &FollowCamera::stickTurn)
      .field("lookHold", &FollowCamera::lookHold)
      .field("returnLag", &FollowCamera::returnLag)
      .field("clearance", &FollowCamera::clearance);
}

}  // namespace prowl
