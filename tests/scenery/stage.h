// Props as the program runs them: GameRuntime on the game's own project plus
// the render world, started on one of the scenery fixtures, one physics step
// per frame. Shared by the misc, scenery and render tests.
#pragma once

#include "support/scene_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_runtime.h"
#include "game/misc/misc_classes.h"
#include "game/scenery/scenery_classes.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/render/render_classes.h"
#include "platform/render/render_world.h"
#include "platform/scene/scene_file.h"

namespace prowl::stage_test {

// One frame is exactly one physics step of the project's 0.02 s.
constexpr double kStep = 0.02;

inline std::string fixture(std::string_view name) {
  return std::string(PROWL_TEST_FIXTURES) + "/scenery/" + std::string(name) + ".yaml";
}

inline ProjectSettings project(std::string_view scene) {
  ProjectSettings p;
  std::vector<SceneError> errors;
  if (!loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", p, errors))
    for (const SceneError& e : errors) ADD_FAILURE() << e.text();
  p.extraScenes.push_back({"Fixture", fixture(scene)});
  return p;
}

class Stage {
 public:
  explicit Stage(std::string_view scene, std::filesystem::path shots = "screenshots")
      : rt_(project(scene), {}) {
    registerRenderClasses();
    registerMiscClasses();
    registerSceneryClasses();
    // The runtime's own render world when it has one.
    render_ = rt_.engine().system<RenderWorld>();
    if (!render_) {
      render_ = &own_;
      rt_.engine().addSystem(own_);
    }
    render_->setScreenshotFolder(std::move(shots));
    Log::setEcho(false);
    Log::clear();
    std::vector<SceneError> errors;
    if (!rt_.start("Fixture", errors)) {
      for (const SceneError& e : errors) ADD_FAILURE() << e.text();
      throw std::runtime_error("cannot start " + std::string(scene));
    }
  }
  ~Stage() {
    if (render_ != &own_) return;
    rt_.engine().activate(std::make_unique<Scene>(""));
    rt_.engine().removeSystem(own_);
  }
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  Engine& engine() { return rt_.engine(); }
  RenderWorld& render() { return *render_; }

  void frames(int n = 1, double dt = kStep) {
    for (int i = 0; i < n; ++i) engine().frame(dt);
  }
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

  static int count(std::string_view text) {
    int n = 0;
    for (const LogLine& l : Log::lines()) n += l.text == text;
    return n;
  }

 private:
  RenderWorld own_;  // outlives the runtime, which may still tell it of the scene going
  app::GameRuntime rt_;
  RenderWorld* render_ = nullptr;
};

}  // namespace prowl::stage_test
