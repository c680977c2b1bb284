// The game as the program runs it (GameRuntime on the real project), started
// on a level or on one of the flow fixtures, with what a player would see
// close at hand.
//
// The project is the game's own, except that build index 1 ("Menu") is a
// small stand-in scene, so the main-menu loads do not depend on the front
// end's menu; the fixtures join it as scenes loadable by name.
#pragma once

#include "support/scene_lookup.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_runtime.h"
#include "game/flow/flow_state.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_menu_actions.h"
#include "game/flow/menu.h"
#include "platform/anim/animation_state_machine.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/report.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_file.h"
#include "platform/services/advert_service.h"
#include "platform/ui/button.h"
#include "platform/ui/group_switches.h"

namespace prowl::flow_test {

// Exact in binary, so sixteen frames are exactly one panel fade and 64 one
// second of the menu actions' delay.
constexpr double kFrame = 1.0 / 64;
// Longer than a fade plus the frame in which a panel's input follows it.
constexpr int kSettleFrames = 20;

inline std::string fixture(const std::string& name) {
  return std::string(PROWL_TEST_FIXTURES) + "/flow/" + name;
}

inline ProjectSettings project() {
  ProjectSettings p;
  std::vector<SceneError> errors;
  if (!loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", p, errors))
    for (const SceneError& e : errors) ADD_FAILURE() << e.text();
  for (SceneEntry& e : p.buildOrder)
    if (e.name == "Menu") e.file = fixture("menu.yaml");
  p.extraScenes.push_back({"Panels", fixture("panels.yaml")});
  p.extraScenes.push_back({"NoManager", fixture("no_manager.yaml")});
  p.extraScenes.push_back({"Lost", fixture("lost.yaml")});
  p.extraScenes.push_back({"Bitten", fixture("bitten.yaml")});
  p.extraScenes.push_back({"Pauses", fixture("pauses.yaml")});
  return p;
}

inline AdvertSettings adverts(const char* readiness) {
  AdvertSettings s;
  if (auto r = AdvertReadiness::parse(readiness)) s.readiness = *r;
  // Gone well before the next pause of a test, so it is ready again by then.
  s.closeAfterSeconds = 0.05;
  return s;
}

inline app::RuntimeOptions options(const char* advertReadiness) {
  app::RuntimeOptions o;  // the preference store in memory
  o.adverts = adverts(advertReadiness);
  return o;
}

class Game {
 public:
  explicit Game(const char* scene, const char* advertReadiness = "never")
      : rt_(project(), options(advertReadiness)) {
    Log::setEcho(false);
    Log::clear();
    std::vector<SceneError> errors;
    if (!rt_.start(scene, errors)) {
      for (const SceneError& e : errors) ADD_FAILURE() << e.text();
      throw std::runtime_error(std::string("cannot start ") + scene);
    }
  }

  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  Engine& engine() { return rt_.engine(); }
  app::GameRuntime& runtime() { return rt_; }
  AdvertService& advertService() { return rt_.adverts(); }
  PreferenceStore& prefs() { return rt_.engine().prefs(); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine().frame(kFrame);
  }
  void settle() { frames(kSettleFrames); }
  // One frame with the key down in it.
  void tap(int key) {
    engine().input().press(key);
    frames(1);
    engine().input().release(key);
  }

  SceneObject& at(std::string_view path) { return test::objectAt(engine(), path); }
  template <class T>
  T& get(std::string_view path) {
    return test::componentAt<T>(engine(), path);
  }

  // A touch on a button: false when the button refuses it.
  bool click(std::string_view path) { return get<Button>(path).click(); }
  // Whether a button on this panel would take a click now.
  bool takesInput(std::string_view path) {
    SceneObject& o = at(path);
    return o.activeInHierarchy() && GroupSwitches::inputStopAt(o) == nullptr;
  }
  std::string state(std::string_view path) {
    return std::string(get<AnimationStateMachine>(path).currentStateName(0));
  }
  // Open to the player: faded in and taking touches.
  bool shown(std::string_view path) { return state(path) == "Open" && takesInput(path); }
  float canvasAlpha() { return get<GroupSwitches>("Canvas/GamePlay").alpha(); }

 private:
  app::GameRuntime rt_;
};

inline int lines(std::string_view text) {
  int n = 0;
  for (const LogLine& l : Log::lines()) n += l.text == text;
  return n;
}

inline int errors() {
  int n = 0;
  for (const LogLine& l : Log::lines()) n += l.level == LogLevel::Error;
  return n;
}

inline std::string section(const char* name, Engine& engine) {
  for (const Report::Entry& e : Report::sections())
    if (e.name == name) {
      JsonWriter w(false);
      e.write(w, engine);
      return w.str();
    }
  return "no section " + std::string(name);
}

}  // namespace prowl::flow_test
