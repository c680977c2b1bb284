// The game's own front-end scenes (content/scenes/Splash.yaml and Menu.yaml)
// run as the program runs them, with every mission scene replaced by one tiny
// fixture, so the tests see a mission load start and finish without depending
// on the levels' content.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/game_runtime.h"
#include "game/flow/menu.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/button.h"
#include "platform/ui/group_switches.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

namespace prowl::frontend_test {

inline ProjectSettings project() {
  ProjectSettings p;
  std::vector<SceneError> errors;
  if (!loadProject(PROWL_CONTENT_DIR "/project.yaml", p, errors))
    ADD_FAILURE() << "content/project.yaml: " << (errors.empty() ? "" : errors[0].text());
  for (std::size_t i = 2; i < p.buildOrder.size(); ++i)
    p.buildOrder[i].file = PROWL_TEST_FIXTURES "/frontend/level.yaml";
  return p;
}

class FrontEnd {
 public:
  // `stored` is written to the fresh store before the scene starts.
  explicit FrontEnd(std::string_view scene, const std::vector<std::pair<const char*, int>>& stored = {})
      : rt_(project(), {}) {
    Log::setEcho(false);
    Log::clear();
    for (const auto& [key, value] : stored) prefs().set(key, value);
    std::vector<SceneError> errors;
    if (!rt_.start(scene, errors))
      for (const SceneError& e : errors) ADD_FAILURE() << e.text();
  }

  [[nodiscard]] Engine& engine() { return rt_.engine(); }
  [[nodiscard]] app::GameRuntime& runtime() { return rt_; }
  [[nodiscard]] PreferenceStore& prefs() { return rt_.engine().prefs(); }
  [[nodiscard]] std::string_view sceneName() { return engine().scene().name(); }

  void frame() { engine().frame(1.0 / 60); }
  // Frames of 1/60 s until `seconds` more have passed.
  void run(double seconds) {
    for (int n = static_cast<int>(seconds * 60 + 0.5); n > 0; --n) frame();
  }
  // Runs until `scene` is running, at most `seconds`.
  bool runUntilScene(std::string_view scene, double seconds) {
    for (int n = static_cast<int>(seconds * 60); n > 0 && sceneName() != scene; --n) frame();
    return sceneName() == scene;
  }

  [[nodiscard]] SceneObject& at(std::string_view path) {
    SceneObject* o = engine().scene().findPath(path);
    if (!o) throw std::runtime_error("no object " + std::string(path) + " in " + std::string(sceneName()));
    return *o;
  }
  template <class T>
  [[nodiscard]] T& on(std::string_view path) {
    T* c = at(path).find<T>();
    if (!c) throw std::runtime_error(std::string(path) + " lacks the component");
    return *c;
  }

  // A press as the player makes it: refused presses fail the test.
  void click(std::string_view path) {
    Button& b = on<Button>(path);
    EXPECT_TRUE(b.click()) << path << ": " << b.refusal();
  }

  [[nodiscard]] bool isOpen(std::string_view panel) { return on<Menu>(panel).isOpen(); }
  // What the player sees of a panel once its fade has run.
  [[nodiscard]] float alpha(std::string_view panel) { return on<GroupSwitches>(panel).alpha(); }
  [[nodiscard]] std::string text(std::string_view label) { return on<TextLabel>(label).text; }

 private:
  app::GameRuntime rt_;
};

inline std::size_t errorLines() {
  std::size_t n = 0;
  for (const LogLine& l : Log::lines()) n += l.level == LogLevel::Error;
  return n;
}

// Long enough for any panel's fade to run to its end.
inline constexpr double kFade = 0.5;

}  // namespace prowl::frontend_test
