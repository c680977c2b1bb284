// Test-only components and a small rig that drives the real Engine.
//
// Components note what happens to them as "<object>.<event>" in one shared
// trace; the rig notes "#<n>" before frame n, so an expected trace reads like
// the frame it describes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/class_registry.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace prowl::rig {

inline std::vector<std::string>& trace() {
  static std::vector<std::string> events;
  return events;
}

inline void note(const Component& c, std::string_view what) {
  trace().push_back(c.object().name() + "." + std::string(what));
}

// Notes every hook; optional actions let a row of a table script the frame.
class Probe : public Component {
 public:
  int steps = 0;
  int frames = 0;
  std::vector<std::uint64_t> pingFrames;
  std::function<void(Probe&)> atFrame;

  void onCreate() override { note(*this, "create"); }
  void onStart() override { note(*this, "start"); }
  void onStep() override {
    ++steps;
    note(*this, "step");
  }
  void onFrame() override {
    ++frames;
    note(*this, "frame");
    if (atFrame) atFrame(*this);
  }
  void onDestroy() override { note(*this, "destroy"); }

  void ping() {
    pingFrames.push_back(engine().clock().frameCount());
    note(*this, "ping");
  }
  void pong() { note(*this, "pong"); }
  // Schedules another call from inside a delayed call.
  void relay() {
    note(*this, "relay");
    invoke("pong", 0);
  }

  static void describe(ClassBuilder<Probe>& c) {
    c.method("ping", &Probe::ping).method("pong", &Probe::pong).method("relay", &Probe::relay);
  }
};

// Uses a scene reference in its step; the note after the use shows whether
// the rest of the step ran.
class Seeker : public Component {
 public:
  Ref<SceneObject> target;

  void onStep() override {
    note(*this, "seek");
    target->transform().translate(Vec3::forward());
    note(*this, "reached");
  }

  static void describe(ClassBuilder<Seeker>& c) { c.field("target", &Seeker::target); }
};

// Holds one field of each kind a copy has to carry over or remap.
class Linker : public Component {
 public:
  float speed = 1;
  int count = 0;
  std::string call;
  Vec3 offset;
  Ref<SceneObject> part;
  Ref<SceneObject> prey;
  Ref<Probe> partProbe;
  std::vector<Ref<SceneObject>> route;
  bool partWasOwnChildAtCreate = false;

  void onCreate() override {
    note(*this, "create");
    partWasOwnChildAtCreate = part.tryGet() != nullptr && part.tryGet() == object().child("Jaw");
  }

  static void describe(ClassBuilder<Linker>& c) {
    c.field("speed", &Linker::speed)
        .field("count", &Linker::count)
        .field("call", &Linker::call)
        .field("offset", &Linker::offset)
        .field("part", &Linker::part)
        .field("prey", &Linker::prey)
        .field("partProbe", &Linker::partProbe)
        .field("route", &Linker::route);
  }
};

// Notes "<name>" when a routine's frame is destroyed, finished or not.
struct FreedNote {
  std::string text;
  ~FreedNote() { trace().push_back(text); }
};

// Notes "<what>.0" at once, then "<what>.<i>" in each of the next `frames` frames.
inline Routine ticker(Component* c, std::string what, int frames) {
  FreedNote freed{c->object().name() + ".freed"};
  note(*c, what + ".0");
  for (int i = 1; i <= frames; ++i) {
    co_await nextFrame();
    note(*c, what + "." + std::to_string(i));
  }
}

// Records the frame it wakes in after `seconds` of scaled time.
inline Routine wakeAfter(Probe* p, double seconds, std::vector<std::uint64_t>* wokeIn) {
  co_await waitSeconds(seconds);
  wokeIn->push_back(p->engine().clock().frameCount());
}

inline void registerClasses() {
  ClassRegistry::add<Probe>("CoreProbe");
  ClassRegistry::add<Seeker>("CoreSeeker");
  ClassRegistry::add<Linker>("CoreLinker");
}

inline constexpr double kStepFrame = 0.02;  // exactly one fixed step per frame
inline constexpr double k60 = 1.0 / 60;

// One engine and the scene being built for it; resets the trace and the log.
struct Rig {
  explicit Rig(ProjectSettings project = {}) : engine(std::move(project)) {
    registerClasses();
    Log::setEcho(false);
    Log::clear();
    trace().clear();
  }

  Engine engine;
  std::unique_ptr<Scene> draft = std::make_unique<Scene>("Draft");

  Scene& scene() { return draft ? *draft : engine.scene(); }
  SceneObject& object(std::string name, SceneObject* parent = nullptr) {
    return scene().create(std::move(name), parent);
  }
  Probe& probe(std::string name, SceneObject* parent = nullptr) {
    return object(std::move(name), parent).add<Probe>();
  }
  // Makes the drafted scene the running one.
  void go() { engine.activate(std::move(draft)); }
  void frames(int n, double delta) {
    for (int i = 0; i < n; ++i) {
      // Built by appending: GCC 12 at -O3 takes "#" + a temporary for an
      // overlapping copy and warns (a false alarm, but noise in every build).
      std::string mark(1, '#');
      mark += std::to_string(engine.clock().frameCount() + 1);
      trace().push_back(std::move(mark));
      engine.frame(delta);
    }
  }
};

inline std::size_t countLines(LogLevel level, std::string_view fragment) {
  std::size_t n = 0;
  for (const LogLine& l : Log::lines())
    if (l.level == level && l.text.find(fragment) != std::string::npos) ++n;
  return n;
}

inline std::size_t countNotes(std::string_view entry) {
  std::size_t n = 0;
  for (const std::string& e : trace())
    if (e == entry) ++n;
  return n;
}

}  // namespace prowl::rig
