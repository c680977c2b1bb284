// Small components for the demo scene (content/scenes/Demo.yaml): each shows
// one engine feature at work and says so in the log, so a headless run of the
// demo reads as a story of what the engine did.
//
// Header-only because the app's build takes only the sources at the top of
// app/; app/classes.cpp registers them.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/core/class_registry.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/routine.h"
#include "platform/core/session.h"
#include "platform/input/clickable.h"
#include "platform/prefs/preference_store.h"

namespace prowl::demo {

// Turns its object about the vertical axis every frame.
class Turntable : public Component {
 public:
  float degreesPerSecond = 90;

  void onFrame() override {
    transform().rotate({0, degreesPerSecond * static_cast<float>(engine().clock().delta()), 0});
  }
  void reverse() { degreesPerSecond = -degreesPerSecond; }

  static void describe(ClassBuilder<Turntable>& c) {
    c.field("degreesPerSecond", &Turntable::degreesPerSecond).method("reverse", &Turntable::reverse);
  }
};

// Logs a numbered line from a timed routine every `interval` seconds of game
// time, with the heading of the object it watches.
class Heartbeat : public Component {
 public:
  float interval = 1;
  Ref<SceneObject> watch{"watch"};

  void onStart() override { engine().startRoutine(*this, beat()); }

  static void describe(ClassBuilder<Heartbeat>& c) {
    c.field("interval", &Heartbeat::interval).field("watch", &Heartbeat::watch);
  }

 private:
  Routine beat() {
    for (int n = 1;; ++n) {
      co_await waitSeconds(interval);
      // From the forward vector, because Euler angles flip past 90 degrees;
      // rounded, because summed frame turns drift by float noise.
      const Vec3 f = watch->transform().forward();
      const float heading = std::fmod(std::round(std::atan2(f.x, f.z) * kRadToDeg) + 360.0f, 360.0f);
      char buf[160];
      std::snprintf(buf, sizeof buf, "heartbeat %d at %.2f s: %s heading %.0f", n,
                    engine().clock().gameTime(), watch->name().c_str(), heading);
      Log::info(buf);
    }
  }
};

// Rings once, `delay` seconds after it starts, through a delayed call by
// name. With a `countKey` it counts its rings across runs in the preference
// store.
class Alarm : public Component {
 public:
  float delay = 1.5f;
  std::string message = "alarm";
  std::string countKey;
  // Rings in this run, by every alarm: shown in the run dump's state.
  struct Count {
    int rings = 0;
  };

  void onStart() override { invoke("ring", delay); }
  void ring() {
    ++engine().session().get<Count>().rings;
    std::string line = message + " (" + object().name();
    if (!countKey.empty()) {
      PreferenceStore& prefs = engine().prefs();
      prefs.set(countKey, prefs.get(countKey) + 1);
      line += ", ring " + std::to_string(prefs.get(countKey)) + " across runs";
    }
    Log::info(line + ")");
  }
  void say(const std::string& text) { Log::info(object().name() + " says: " + text); }

  static void describe(ClassBuilder<Alarm>& c) {
    c.field("delay", &Alarm::delay)
        .field("message", &Alarm::message)
        .field("countKey", &Alarm::countKey)
        .method("ring", &Alarm::ring)
        .method("say", &Alarm::say);
  }
};

// A button for run scripts to press: counts presses and refuses once it has
// taken `presses` of them, like a control that locks after use.
class Bell : public Component, public Clickable {
 public:
  int presses = 3;
  int pressed = 0;

  bool click() override {
    if (pressed >= presses) return false;
    ++pressed;
    Log::info("bell " + std::to_string(pressed) + " of " + std::to_string(presses));
    return true;
  }

  static void describe(ClassBuilder<Bell>& c) { c.field("presses", &Bell::presses); }
};

// Starts the engine's asynchronous load of another scene, or ends the game,
// when called by name: what a menu button or a run script does to move on.
class Doorway : public Component {
 public:
  void load(const std::string& scene) {
    Log::info("doorway on " + object().name() + " opens to " + scene);
    engine().loadScene(scene);
  }

  void quit() {
    Log::info("doorway on " + object().name() + " quits the game");
    engine().requestQuit();
  }

  static void describe(ClassBuilder<Doorway>& c) {
    c.method("load", &Doorway::load).method("quit", &Doorway::quit);
  }
};

inline void registerDemoClasses() {
  ClassRegistry::add<Turntable>("Turntable");
  ClassRegistry::add<Heartbeat>("Heartbeat");
  ClassRegistry::add<Alarm>("Alarm");
  ClassRegistry::add<Bell>("Bell");
  ClassRegistry::add<Doorway>("Doorway");
  SessionValues::add("Alarm.rings", &Alarm::Count::rings);
}

}  // namespace prowl::demo
