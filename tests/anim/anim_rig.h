// Test components and a rig for animation state machines driven by the real
// engine and AnimationSystem.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine_rig.h"
#include "platform/anim/alpha_target.h"
#include "platform/anim/anim_classes.h"
#include "platform/anim/animation_controller.h"
#include "platform/anim/animation_state_machine.h"
#include "platform/anim/animation_system.h"

namespace prowl::anim_test {

inline std::string fixture(const std::string& name) {
  return std::string(PROWL_TEST_FIXTURES) + "/anim/" + name;
}

// Notes each event method it receives, by name, in one shared list.
class EventLog : public Component {
 public:
  static std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
  }
  void zero() { calls().push_back("zero"); }
  void mid() { calls().push_back("mid"); }
  void end() { calls().push_back("end"); }
  void enter() { calls().push_back("enter"); }
  // Switches the object's machine to state B from inside an event.
  void leave() {
    calls().push_back("leave");
    if (auto* m = object().find<AnimationStateMachine>()) m->play("B");
  }
  static void describe(ClassBuilder<EventLog>& c) {
    c.method("zero", &EventLog::zero)
        .method("mid", &EventLog::mid)
        .method("end", &EventLog::end)
        .method("enter", &EventLog::enter)
        .method("leave", &EventLog::leave);
  }
};

class Fader : public Component, public AlphaTarget {
 public:
  float alpha = -1;
  void setAnimatedAlpha(float a) override { alpha = a; }
};

inline std::size_t count(std::string_view call) {
  std::size_t n = 0;
  for (const std::string& c : EventLog::calls()) n += c == call;
  return n;
}

inline std::shared_ptr<const AnimationController> controllerText(const std::string& yaml) {
  std::vector<SceneError> errors;
  auto c = parseController(yaml, "test.yaml", errors);
  if (!c) throw std::runtime_error("controller text has faults: " + (errors.empty() ? "" : errors[0].text()));
  return c;
}

inline ProjectSettings longFrames() {
  // Frames as long as the tests need, without step-cap noise.
  ProjectSettings p;
  p.maxFrameDelta = 4;
  p.maxStepsPerFrame = 1000;
  return p;
}

// The system outlives the engine, which tells its systems when its scene goes.
struct AnimRig {
  explicit AnimRig(ProjectSettings project = longFrames()) : rig(std::move(project)) {
    registerAnimationClasses();
    ClassRegistry::add<EventLog>("AnimTestEvents");
    ClassRegistry::add<Fader>("AnimTestFader");
    EventLog::calls().clear();
    rig.engine.addSystem(system);
  }

  // A live machine on a new root object (with an EventLog) playing `controller`.
  AnimationStateMachine& machine(const std::string& controllerYaml, const char* name = "Body") {
    SceneObject& o = rig.object(name);
    o.add<EventLog>();
    auto& m = o.add<AnimationStateMachine>();
    m.setController(controllerText(controllerYaml));
    return m;
  }
  void frames(int n, double dt) {
    for (int i = 0; i < n; ++i) rig.engine.frame(dt);
  }

  AnimationSystem system;
  rig::Rig rig;
};

}  // namespace prowl::anim_test
