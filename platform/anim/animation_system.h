// Advances every live animation state machine once per frame, in creation
// order, with the frame's scaled delta. Add it to the engine before scenes
// are activated: machines join it as their components are created.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/engine.h"

namespace prowl {

class AnimationStateMachine;

class AnimationSystem : public EngineSystem {
 public:
  AnimationSystem();
  ~AnimationSystem() override;
  AnimationSystem(const AnimationSystem&) = delete;
  AnimationSystem& operator=(const AnimationSystem&) = delete;

  void sceneActivated(Scene& scene) override;
  void sceneDeactivating(Scene& scene) override;
  void componentCreated(Component& c) override;
  void componentDestroyed(Component& c) override;
  void frame(double dt) override;

  [[nodiscard]] std::size_t machineCount() const { return machines_.size(); }

 private:
  void join(AnimationStateMachine& m);
  std::vector<AnimationStateMachine*> machines_;
};

}  // namespace prowl
