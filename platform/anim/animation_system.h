// Advances every live animation state machine once per frame, in creation
// order, with the frame's scaled delta; then poses every live rig, so a pose
// shows the states the machines have just reached. Add it to the engine before scenes
// are activated: machines join it as their components are created.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/engine_system.h"

namespace prowl {

class Engine;

class AnimationStateMachine;
class Rig;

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

  // Off, the rigs keep only what game code reads of them (the gait's phase
  // and the ground speed) and leave their bones unposed: for a run that
  // draws nothing. Set it before the first frame.
  void setPosing(bool on) { posing_ = on; }
  [[nodiscard]] bool posing() const { return posing_; }

  [[nodiscard]] std::size_t machineCount() const { return machines_.size(); }
  [[nodiscard]] std::size_t rigCount() const { return rigs_.size(); }

 private:
  void join(AnimationStateMachine& m);
  void join(Rig& r);
  std::vector<AnimationStateMachine*> machines_;
  std::vector<Rig*> rigs_;
  bool posing_ = true;
};

}  // namespace prowl
