// The engine: owns the running scene and the services, and runs frames.
//
// Phase order (deterministic; tests pin it down):
//
//   scene activation  every component on an active object gets onCreate, in
//                     tree order, before any onStart. Objects inactive at load
//                     get onCreate when first activated.
//   each frame (the frame's input, from a run script or the window, is
//   applied by the caller just before it calls frame()):
//     1. loads        every pending asynchronous load does its share of work.
//     2. fixed steps  zero or more: the scaled frame delta (capped at
//                     maxFrameDelta) goes into an accumulator; while it holds a
//                     step (0.02 s) and fewer than maxStepsPerFrame steps ran:
//                       pending onStart calls; onStep of every live component
//                       in creation order; then each system's step (the
//                       physics world steps and delivers contact and trigger
//                       calls). Time over the step cap is dropped and logged.
//     3. frame calls  pending onStart calls; onFrame of every live component.
//     4. systems      each system's frame work (animation, navigation, UI).
//     5. timers       due delayed calls (by due time, then call order), then
//                     due timed routines (in start order).
//     6. end of frame objects marked for destruction are destroyed (their
//                     handles turn unset); a completed load replaces the scene.
//
// A disabled component gets no onStep/onFrame but still gets contact and
// trigger calls, and its delayed calls still run. An inactive object gets
// nothing; its delayed calls and routines wait until it is active again.
// Every hook runs inside a guard: a MissingReference (or any exception) ends
// that one call, is logged with class, hook, object and field, and the frame
// goes on with the next call.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/class_registry.h"
#include "platform/core/clock.h"
#include "platform/core/detail_levels.h"
#include "platform/core/engine_system.h"
#include "platform/core/input.h"
#include "platform/core/interface_scale.h"
#include "platform/core/load_handle.h"
#include "platform/core/object.h"
#include "platform/core/project.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/sound_listener.h"

namespace prowl {

class PreferenceStore;
class Session;

class Engine {
 public:
  explicit Engine(ProjectSettings project = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Services.
  [[nodiscard]] Clock& clock() { return clock_; }
  [[nodiscard]] Input& input() { return input_; }
  [[nodiscard]] SoundListener& listener() { return listener_; }
  [[nodiscard]] DetailLevels& quality() { return quality_; }
  [[nodiscard]] InterfaceScale& interfaceScale() { return interfaceScale_; }
  [[nodiscard]] const InterfaceScale& interfaceScale() const { return interfaceScale_; }
  [[nodiscard]] const ProjectSettings& project() const { return project_; }
  // The preference store (platform/prefs/preference_store.h); an in-memory
  // one until setPreferences is called. Templates only so that the engine
  // needs no service's header: Store is always PreferenceStore, complete
  // where the game calls these.
  template <class Store = PreferenceStore>
  [[nodiscard]] Store& prefs() {
    if (!prefs_) setPreferences(std::make_unique<Store>());
    return *prefs_;
  }
  template <class Store = PreferenceStore>
  void setPreferences(std::unique_ptr<Store> store) {
    if (!store) return;
    prefs_ = std::move(store);
    retryPrefs_ = [](PreferenceStore& s) { static_cast<Store&>(s).retryPending(); };
  }
  // The game's state for this run (session.h); it outlives every scene.
  [[nodiscard]] Session& session() { return *session_; }
  // Systems run in the order they were added; the engine does not own them.
  void addSystem(EngineSystem& system);
  void removeSystem(EngineSystem& system);
  // The added system of type T (physics, navigation, ...), or null.
  template <class T>
  [[nodiscard]] T* system() const {
    for (EngineSystem* s : systems_)
      if (auto* t = dynamic_cast<T*>(s)) return t;
    return nullptr;
  }

  // The running scene (an empty one before the first activation).
  [[nodiscard]] Scene& scene() { return *scene_; }
  // Replaces the running scene at once (tests, and the end-of-frame switch).
  void activate(std::unique_ptr<Scene> scene);

  // Asynchronous loads (see load_handle.h). An unknown index or name gives a
  // handle that has already failed, with the error logged.
  std::shared_ptr<LoadHandle> loadScene(int buildIndex);
  std::shared_ptr<LoadHandle> loadScene(std::string_view name);
  [[nodiscard]] bool loading() const { return !loads_.empty(); }

  // Asks the program to end after the current frame (the quit button).
  void requestQuit() { quitRequested_ = true; }
  [[nodiscard]] bool quitRequested() const { return quitRequested_; }

  // One frame of `realDelta` seconds of real time.
  void frame(double realDelta);
  // Runs frames of 1/fps until `seconds` of real time have passed.
  void run(double seconds, double fps = 60);

  // Marks an object and its subtree for destruction at the end of the frame.
  void destroy(SceneObject& object);
  // Copies an object tree into the running scene (under `parent`, or beside
  // the original when null). References inside the copied tree point to the
  // copies; references outside it are kept.
  SceneObject& instantiate(const SceneObject& original, SceneObject* parent = nullptr);

  // Delayed call of a registered zero-argument method.
  void invoke(Component& c, std::string_view method, double seconds);
  void cancelInvokes(const Component& c);
  void startRoutine(Component& owner, Routine routine);
  void stopRoutines(const Component& owner);

  // Runs fn as a hook of c, catching and logging what it throws. False when it threw.
  bool guarded(Component& c, const char* hook, const std::function<void()>& fn);
  // Calls a registered method by name with an argument (buttons, scripts,
  // animation events). False, with an error logged, when it cannot.
  bool callMethod(Component& c, std::string_view method, const MethodArg& arg = {});
  // Runs a scene-set binding; an unset target is logged with the binding's method.
  bool call(const Binding& binding);

  // Engine log lines about the frame cap, load errors and so on go to Log.
  [[nodiscard]] std::size_t pendingInvokes() const { return invokes_.size(); }
  [[nodiscard]] std::size_t runningRoutines() const { return routines_.size(); }

  // Called from the object model; not for game code.
  void objectActivated(SceneObject& object);
  void componentAttached(Component& c);
  void componentEnabledChanged(Component& c, bool wasActiveAndEnabled);

 private:
  struct Invoke {
    HandleId component;
    const MethodInfo* method;
    double due;
    std::uint64_t seq;
  };
  struct RunningRoutine {
    HandleId owner;
    Routine::Handle handle;
  };

  void createComponent(Component& c);
  void runPendingStarts();
  void runSteps();
  void runTimers();
  void endOfFrame();
  void destroyNow(SceneObject& object);
  void dropScene();
  std::shared_ptr<LoadHandle> refusedLoad(std::string name, int buildIndex);
  std::shared_ptr<LoadHandle> startLoad(const std::string& name, int buildIndex, const std::string& file);
  bool resumeRoutine(RunningRoutine& r);

  ProjectSettings project_;
  Clock clock_;
  Input input_;
  SoundListener listener_;
  DetailLevels quality_;
  InterfaceScale interfaceScale_;
  // Shared only for its type-erased deleter: the engine never sees the type.
  std::shared_ptr<PreferenceStore> prefs_;
  void (*retryPrefs_)(PreferenceStore&) = nullptr;
  // Before the scene, so that components going away with it can still reach it.
  std::unique_ptr<Session> session_;
  std::vector<EngineSystem*> systems_;
  std::unique_ptr<Scene> scene_;
  struct PendingLoad {
    std::shared_ptr<LoadHandle> handle;
    std::unique_ptr<LoadWork> work;
  };
  std::vector<PendingLoad> loads_;
  std::vector<Invoke> invokes_;  // a min-heap on (due, seq)
  std::vector<Invoke> heldInvokes_;
  std::uint64_t invokeSeq_ = 0;
  std::vector<RunningRoutine> routines_;
  std::vector<HandleId> toDestroy_;
  double accumulator_ = 0;
  // instantiate() wires up a copy before any hook runs.
  bool building_ = false;
  bool quitRequested_ = false;
};

}  // namespace prowl
