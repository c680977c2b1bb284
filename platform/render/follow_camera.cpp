#include "platform/render/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace prowl {

SceneObject* FollowCamera::findTarget() {
  if (SceneObject* t = target.tryGet()) return t;
  if (targetTag.empty()) return nullptr;
  SceneObject* found = object().scene().findWithTag(targetTag);
  target = found;
  return found;
}

void FollowCamera::onStart() { place(1); }

void FollowCamera::onFrame() {
  const auto dt = static_cast<float>(engine().clock().frameDelta());
  place(smoothing <= 0 ? 1 : 1 - std::exp(-smoothing * dt));
  // Added after the easing, and taken off again before the next one, so the
  // jolt never drags the camera's resting spot along.
  shakeOffset_ = nextShake(dt);
  transform().setPosition(transform().position() + shakeOffset_);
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

void FollowCamera::place(float blend) {
  SceneObject* t = findTarget();
  if (!t) return;
  const Transform& tt = t->transform();
  // Only the heading counts: a target tilting on a slope must not swing the
  // camera into the ground.
  Vec3 f = tt.forward();
  f.y = 0;
  if (f.length() > 1e-3f) heading_ = f.normalized();
  const Vec3 pivot = tt.position();
  const Vec3 wanted = pivot - heading_ * distance + Vec3::up() * height;
  Transform& own = transform();
  const Vec3 pos = lerp(own.position() - shakeOffset_, wanted, blend);
  own.setPosition(pos);
  const Vec3 look = pivot + Vec3::up() * lookHeight - pos;
  if (look.length() > 1e-4f) own.setRotation(Quat::lookRotation(look));
}

void FollowCamera::describe(ClassBuilder<FollowCamera>& c) {
  c.field("target", &FollowCamera::target)
      .field("targetTag", &FollowCamera::targetTag)
      .field("distance", &FollowCamera::distance)
      .field("height", &FollowCamera::height)
      .field("lookHeight", &FollowCamera::lookHeight)
      .field("smoothing", &FollowCamera::smoothing);
}

}  // namespace prowl
