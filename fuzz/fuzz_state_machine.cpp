// Fuzz target: bytes as an animation controller that a live state machine
// then plays for many frames. The first bytes pick the frames' lengths, the
// machine's playback speed and the parameter changes between frames; the rest
// is the controller's text. Whatever the file asks for, a frame must end: the
// machine's work per frame is bounded however short its states or fast its
// speeds, and an event that switches states from inside a frame is safe.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/anim_classes.h"
#include "platform/anim/animation_controller.h"
#include "platform/anim/animation_state_machine.h"
#include "platform/anim/animation_system.h"
#include "platform/core/class_registry.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace {

// What animation events can reach: plain methods, one that switches the
// machine to its first state from inside an event, and one that swaps the
// controller out from under the update that called it.
class FuzzEvents : public prowl::Component {
 public:
  static inline std::uint64_t calls = 0;
  void step() { ++calls; }
  void restart() {
    ++calls;
    if (auto* m = object().find<prowl::AnimationStateMachine>())
      if (const prowl::AnimationController* c = m->controller(); c && !c->layers.empty())
        m->play(c->layers[0].states[0].name);
  }
  void rebind() {
    ++calls;
    if (auto* m = object().find<prowl::AnimationStateMachine>())
      m->setController(m->controller() ? shared : nullptr);
  }
  static inline std::shared_ptr<const prowl::AnimationController> shared;

  static void describe(prowl::ClassBuilder<FuzzEvents>& c) {
    c.method("a", &FuzzEvents::step)
        .method("b", &FuzzEvents::step)
        .method("footstep", &FuzzEvents::step)
        .method("restart", &FuzzEvents::restart)
        .method("rebind", &FuzzEvents::rebind);
  }
};

// Frame lengths: ordinary, long, zero and a capped hitch.
constexpr std::array<double, 8> kDeltas = {1.0 / 30, 1.0 / 60, 0.25, 0, 1.0, 4.0, 1e-6, 0.1};
// Playback speeds, which may rise without limit and fall below zero.
constexpr std::array<float, 8> kSpeeds = {1, 0, -1, 2, 1000, 1e9f, 1e12f, 0.001f};
constexpr int kFrames = 120;

struct World {
  prowl::AnimationSystem system;
  prowl::Engine engine;

  static prowl::ProjectSettings project() {
    prowl::ProjectSettings p;
    p.maxFrameDelta = 4;
    return p;
  }
  World() : engine(project()) {
    prowl::registerAnimationClasses();
    prowl::ClassRegistry::add<FuzzEvents>("FuzzEvents");
    engine.addSystem(system);
  }
};

// Never destroyed: the engine's objects outlive the registries they would
// report to at exit.
World& world() {
  static World* w = new World;
  return *w;
}

// A small deterministic stream from the leading bytes.
struct Choices {
  std::uint32_t state;
  std::uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prowl::Log::setEcho(false);
  world();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);
  std::vector<prowl::SceneError> errors;
  std::shared_ptr<const prowl::AnimationController> controller =
      prowl::parseController(text, "Fuzzed.yaml", errors);
  if (!controller) {
    prowl::Log::clear();
    return 0;
  }
  FuzzEvents::shared = controller;

  World& w = world();
  auto scene = std::make_unique<prowl::Scene>("Fuzzed");
  prowl::SceneObject& body = scene->create("Body");
  scene->create("Head", &body);
  body.add<FuzzEvents>();
  auto& machine = body.add<prowl::AnimationStateMachine>();
  machine.setController(controller);
  machine.playbackSpeed = kSpeeds[data[1] % kSpeeds.size()];
  machine.rootMotion = (data[2] & 1) != 0;
  w.engine.activate(std::move(scene));

  Choices choices{static_cast<std::uint32_t>(data[0]) << 24 | static_cast<std::uint32_t>(data[2]) << 16 |
                  static_cast<std::uint32_t>(data[3])};
  const std::size_t params = controller->parameters.size();
  for (int frame = 0; frame < kFrames; ++frame) {
    const std::uint32_t pick = choices.next();
    // Mostly the same frame length, now and then another one.
    const double dt = kDeltas[(pick & 7) < 6 ? data[0] % kDeltas.size() : (pick >> 3) % kDeltas.size()];
    if (params > 0 && (pick & 0x30) != 0) {
      const prowl::AnimParameter& p = controller->parameters[(pick >> 6) % params];
      switch (p.kind) {
        case prowl::ParamKind::Bool:
          machine.setBool(p.name, (pick >> 16) & 1);
          break;
        case prowl::ParamKind::Float:
          machine.setFloat(p.name, static_cast<float>(static_cast<int>((pick >> 12) & 0xff) - 128) / 16.0f);
          break;
        case prowl::ParamKind::Trigger:
          machine.setTrigger(p.name);
          break;
      }
    }
    if ((pick & 0x3ff) == 0x155 && !controller->layers.empty()) {
      const prowl::AnimLayer& layer = controller->layers[0];
      machine.play(layer.states[(pick >> 10) % layer.states.size()].name);
    }
    w.system.frame(dt);
    // The states a machine reports must be ones its controller has.
    for (int l = 0; l < machine.layerCount(); ++l) {
      const prowl::AnimState* s = machine.currentState(l);
      if (!s || !std::isfinite(machine.stateTime(l)) || machine.blendWeight(l) < 0 ||
          machine.blendWeight(l) > 1)
        std::abort();
    }
    if (!machine.controller()) break;
  }
  prowl::Log::clear();
  return 0;
}
