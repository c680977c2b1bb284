// Game time as the components see it.
//
// Scaled time is what gameplay runs on: the time scale multiplies the real
// frame delta, and fixed steps are taken out of the scaled time. Inside a
// fixed step, delta() is the step length and the "since" values count steps,
// so a step always sees a consistent clock.
#pragma once

#include <cstdint>

namespace prowl {

class Clock {
 public:
  // 1 is real time, 0 stops gameplay time; 0.00001 makes it crawl.
  [[nodiscard]] float scale() const { return scale_; }
  void setScale(float scale) { scale_ = scale < 0 ? 0 : scale; }

  // Step length inside a fixed step, scaled frame delta otherwise.
  [[nodiscard]] double delta() const { return inStep_ ? stepDelta_ : frameDelta_; }
  [[nodiscard]] double frameDelta() const { return frameDelta_; }
  [[nodiscard]] double unscaledFrameDelta() const { return unscaledFrameDelta_; }
  [[nodiscard]] double stepDelta() const { return stepDelta_; }

  // Scaled seconds since the program started / since the current scene became active.
  [[nodiscard]] double sinceStart() const { return inStep_ ? stepTime_ : frameTime_; }
  [[nodiscard]] double sinceLevelLoad() const {
    return inStep_ ? stepTime_ - levelStepStart_ : frameTime_ - levelFrameStart_;
  }
  [[nodiscard]] double unscaledSinceStart() const { return unscaledTime_; }
  // Scaled frame time, the base of delayed calls and routine waits.
  [[nodiscard]] double gameTime() const { return frameTime_; }
  [[nodiscard]] std::uint64_t frameCount() const { return frame_; }
  [[nodiscard]] bool inStep() const { return inStep_; }

 private:
  friend class Engine;
  float scale_ = 1;
  double stepDelta_ = 0.02;
  double frameDelta_ = 0;
  double unscaledFrameDelta_ = 0;
  double frameTime_ = 0;
  double stepTime_ = 0;
  double unscaledTime_ = 0;
  double levelFrameStart_ = 0;
  double levelStepStart_ = 0;
  std::uint64_t frame_ = 0;
  bool inStep_ = false;
};

}  // namespace prowl
