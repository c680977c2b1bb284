// An animation state machine: one per character or panel. It plays the states
// of a shared controller (animation_controller.h) on its object, driven by
// named parameters, and is advanced by the AnimationSystem once per frame.
//
// Per layer, each update:
//   - transitions are checked in the file's order, the first that holds is
//     taken; a transition with an exit time holds only once its state's clip
//     has played that many lengths (a looping state: at each pass of that
//     point), and the time left over goes on in the new state, so a chain of
//     timed states lasts the same however the frames fall;
//   - while a blend runs, no transition is checked; both clips play, their
//     tracks and root motion are mixed, and the current state is still the
//     source (currentStateName) until the blend has run its full length;
//   - events fire once per pass of the clip: those at time 0 when the pass
//     begins (a state's first pass when it is entered), the others when the
//     clip reaches them, those at the clip's end included. Only the state
//     being played into fires events: a state being left, by a cut, a blend
//     or a play() from one of its own events, fires nothing further.
// An event calls the method of that name on every component of the object
// whose class has it; a name that none has is logged once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animation_controller.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class AnimationSystem;

class AnimationStateMachine : public Component {
 public:
  // Multiplies the time of every layer; below 0 counts as 0.
  float playbackSpeed = 1;
  // Whether the states' root motion moves the object.
  bool rootMotion = true;
  // Runs on real time (capped like the frame delta) instead of game time, so
  // a pause menu still fades while the time scale is 0.
  bool unscaledTime = false;

  // The controller file, relative to the project's content root. Changing it
  // restarts every layer in its default state with default parameters.
  [[nodiscard]] const std::string& controllerFile() const { return controllerFile_; }
  void setControllerFile(const std::string& file);
  // A controller made elsewhere (parsed from text, say).
  void setController(std::shared_ptr<const AnimationController> controller);
  // Loads the file on first use; null when it has faults or none is set.
  [[nodiscard]] const AnimationController* controller() const;

  // An unknown name, or one of another kind, is logged once and ignored;
  // reading one gives false or 0. A trigger reads as a bool: whether it is set.
  [[nodiscard]] bool getBool(std::string_view name) const;
  [[nodiscard]] float getFloat(std::string_view name) const;
  void setBool(std::string_view name, bool value);
  void setFloat(std::string_view name, float value);
  // A trigger stays set until a transition that tests it is taken.
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);

  [[nodiscard]] int layerCount() const;
  // "" for a layer that does not exist.
  [[nodiscard]] std::string_view currentStateName(int layer = 0) const;
  // The state a running blend goes to; "" when none runs.
  [[nodiscard]] std::string_view blendTargetName(int layer = 0) const;
  [[nodiscard]] bool isBlending(int layer = 0) const;
  // Clip seconds the current state has played, counting every pass.
  [[nodiscard]] double stateTime(int layer = 0) const;
  // The same in clip lengths.
  [[nodiscard]] double normalizedTime(int layer = 0) const;
  // The playing state and a running blend's target; null when there is none.
  [[nodiscard]] const AnimState* currentState(int layer = 0) const;
  [[nodiscard]] const AnimState* blendTarget(int layer = 0) const;
  // How far a running blend has come, 0 to 1 (0 when none runs), and the
  // target's time in its clip lengths.
  [[nodiscard]] float blendWeight(int layer = 0) const;
  [[nodiscard]] double blendTargetNormalizedTime(int layer = 0) const;
  // Switches to a state at once, from its start, dropping any blend. Its
  // time-0 events fire in the next update. An unknown name is logged.
  void play(std::string_view state, int layer = 0);

  void onCreate() override;

  static void describe(ClassBuilder<AnimationStateMachine>& c) {
    c.field("controller", &AnimationStateMachine::controllerFile_)
        .contentFile(AssetKind::Controller)
        .field("playbackSpeed", &AnimationStateMachine::playbackSpeed)
        .field("rootMotion", &AnimationStateMachine::rootMotion)
        .field("unscaledTime", &AnimationStateMachine::unscaledTime)
        .method("play", &AnimationStateMachine::playNamed)
        .method("setTrigger", &AnimationStateMachine::setTriggerNamed)
        .method("setRootMotion", &AnimationStateMachine::setRootMotion);
  }

 private:
  friend class AnimationSystem;

  struct ParamValue {
    bool on = false;
    float value = 0;
  };
  struct LayerRun {
    int state = 0;
    double time = 0;       // clip seconds in `state`, every pass counted
    bool entered = false;  // whether the first pass's time-0 events have fired
    int next = -1;         // blend destination, -1 when no blend runs
    double nextTime = 0;
    double blendElapsed = 0;
    double blendLength = 0;
    std::uint32_t serial = 0;  // bumped by every switch, so an event's play() ends the update
  };
  struct Motion {
    double forward = 0;
    double turn = 0;
  };

  void playNamed(const std::string& state) { play(state); }
  void setTriggerNamed(const std::string& name) { setTrigger(name); }
  void setRootMotion(bool on) { rootMotion = on; }

  bool ensureBound() const;
  [[nodiscard]] std::string resolvedPath() const;
  // The parameter's slot, or null (logged once) when the name or kind is
  // wrong; orTrigger lets a trigger stand in for a bool (reading whether it is set).
  ParamValue* param(std::string_view name, ParamKind kind, const char* use, bool orTrigger = false) const;
  bool reportOnce(char kind, std::string_view name) const;

  // Called by the system with the frame's scaled delta.
  void advance(double dt);
  void advanceLayer(std::size_t index, double dt, Motion& motion);
  [[nodiscard]] const AnimTransition* pickTransition(const AnimLayer& layer, const LayerRun& run) const;
  [[nodiscard]] double nextExitCrossing(const AnimLayer& layer, const LayerRun& run) const;
  [[nodiscard]] bool applies(const AnimTransition& t, const LayerRun& run) const;
  [[nodiscard]] bool conditionsHold(const AnimTransition& t) const;
  void take(const AnimTransition& t, LayerRun& run);
  // False when an event's call switched the playing layer or the controller.
  bool fireEvents(const AnimState& s, double from, double to);
  bool fireEntry(const AnimState& s);
  bool fire(const AnimState& s, const AnimEvent& e);
  [[nodiscard]] bool stillPlaying() const;
  void applyTracks();
  void applyTrack(const AnimTrack& t, Vec3 value, const Quat* rotation);
  [[nodiscard]] SceneObject* trackTarget(std::string_view path) const;

  std::string controllerFile_;
  mutable std::shared_ptr<const AnimationController> controller_;
  mutable bool bound_ = false;
  // The file the binding was made for; a scene or a copy may write the field
  // directly, so a difference means the binding is stale.
  mutable std::string boundFile_;
  mutable std::vector<ParamValue> params_;
  mutable std::vector<LayerRun> layers_;
  // Bumped on every (re)bind, so an event that swaps the controller ends the update.
  mutable std::uint64_t bindSerial_ = 0;
  // What has been logged once: a kind letter, then the name.
  mutable std::vector<std::string> reported_;
  AnimationSystem* system_ = nullptr;
  // The layer being advanced and its switch count, for stillPlaying().
  std::size_t playingLayer_ = 0;
  std::uint32_t playingSerial_ = 0;
  std::uint64_t playingBind_ = 0;
};

}  // namespace prowl
