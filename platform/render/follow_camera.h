// Keeps a camera behind and above a target (the player's animal, found by
// its tag unless a target is set), easing towards that spot each frame and
// looking at the target. Runs in the frame calls, after the steps moved the
// target, so the view never lags a step behind. A shake request jolts the
// view for a moment without disturbing where the easing is heading.
#pragma once

#include <string>

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class FollowCamera final : public Component {
 public:
  Ref<SceneObject> target{"target"};
  std::string targetTag = "target";  // looked up while `target` is unset
  float distance = 6;                // behind the target, along its heading
  float height = 3;                  // above the target's pivot
  float lookHeight = 1;              // the point looked at, above the pivot
  float smoothing = 6;               // 1/s; 0 snaps to the spot every frame

  // Jolts the view by up to `amplitude` units, dying away over `seconds`.
  // A new request replaces a weaker one still running.
  void shake(float amplitude, float seconds);
  [[nodiscard]] Vec3 shakeOffset() const { return shakeOffset_; }

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<FollowCamera>& c);

 private:
  [[nodiscard]] SceneObject* findTarget();
  void place(float blend);
  [[nodiscard]] Vec3 nextShake(float dt);
  Vec3 heading_{0, 0, 1};
  Vec3 shakeOffset_;
  float shakeAmplitude_ = 0;
  float shakeLeft_ = 0;
  float shakeLength_ = 0;
  float shakeClock_ = 0;
};

}  // namespace prowl
