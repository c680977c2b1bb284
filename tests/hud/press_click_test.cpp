// Every accepted button press ticks softly, on the HUD, the level's panels,
// the menu and the splash; a refused press and the stick stay silent.
#include <gtest/gtest.h>

#include <string>

#include "support/scene_lookup.h"

#include <stdexcept>
#include <vector>

#include "app/game_runtime.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/button.h"
#include "platform/ui/pointer_router.h"
#include "platform/ui/ui_drawing.h"

namespace prowl {
namespace {

// A shipped scene as the program runs it, on the shipped project.
class Game {
 public:
  explicit Game(const char* scene) : rt_(project(), {}) {
    Log::setEcho(false);
    Log::clear();
    std::vector<SceneError> errors;
    if (!rt_.start(scene, errors)) {
      for (const SceneError& e : errors) ADD_FAILURE() << e.text();
      throw std::runtime_error(std::string("cannot start ") + scene);
    }
  }
  Engine& engine() { return rt_.engine(); }
  PointerRouter& pointers() { return rt_.pointers(); }
  // Past the panels' opening fades.
  void settle() { frames(40); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine().frame(1.0 / 60);
  }
  SceneObject& at(std::string_view path) { return test::objectAt(engine(), path); }
  template <class T>
  T& get(std::string_view path) {
    return test::componentAt<T>(engine(), path);
  }
  bool click(std::string_view path) { return get<Button>(path).click(); }

 private:
  static ProjectSettings project() {
    ProjectSettings p;
    std::vector<SceneError> errors;
    if (!loadProject(PROWL_CONTENT_DIR "/project.yaml", p, errors))
      for (const SceneError& e : errors) ADD_FAILURE() << e.text();
    return p;
  }
  app::GameRuntime rt_;
};

constexpr const char* kClick = "sounds/ui_click.wav";

// Clicks started anywhere in the scene after `since` (unscaled seconds).
int clicksSince(Engine& engine, double since) {
  int n = 0;
  engine.scene().forEach([&](SceneObject& o) {
    for (const auto& c : o.components())
      if (const auto* source = dynamic_cast<const AudioSource*>(c.get()))
        for (const Voice& v : source->voices())
          if (v.clip && v.clip->file == kClick && v.start >= since) ++n;
  });
  return n;
}

struct PressRow {
  const char* scene;
  const char* button;
  const char* clickedOn;  // the object whose source must tick
};

TEST(PressClick, EveryAcceptedPressTicksOnceOnItsPanelsSourceAndOnlyThere) {
  const PressRow rows[] = {
      {"Level01", "Player/HUD/Buttons/Run", "Player/HUD"},
      {"Level01", "Player/HUD/Buttons/Attack", "Player/HUD"},
      {"Level01", "Canvas/GamePlay/GameplayPanel/Pause", "Canvas"},
      {"Menu", "Canvas/MainPanel/Settings", "Canvas"},
      {"Splash", "Canvas/TapToContinue", "Canvas"},
  };
  for (const PressRow& row : rows) {
    SCOPED_TRACE(std::string(row.scene) + " " + row.button);
    Game g(row.scene);
    g.settle();
    Engine& e = g.engine();
    const double before = e.clock().unscaledSinceStart();
    EXPECT_EQ(clicksSince(e, 0), 0) << "nothing ticks before a press";
    ASSERT_TRUE(g.click(row.button));
    const AudioSource& source = g.get<AudioSource>(row.clickedOn);
    EXPECT_FALSE(source.spatial) << "heard the same wherever the camera is";
    int here = 0;
    for (const Voice& v : source.voices()) here += v.clip && v.clip->file == kClick && v.start >= before;
    EXPECT_EQ(here, 1);
    EXPECT_EQ(clicksSince(e, before), 1) << "one tick in the whole scene";
  }
}

TEST(PressClick, ARefusedPressAndTheStickStaySilent) {
  Game g("Level01");
  g.settle();
  Engine& e = g.engine();
  const double before = e.clock().unscaledSinceStart();
  // The pause panel is closed, so its buttons refuse.
  EXPECT_FALSE(g.click("Canvas/PausePanel/Resume"));
  EXPECT_EQ(clicksSince(e, before), 0) << "a refused press";

  // A thumb on the stick, dragged up and let go.
  constexpr float kW = 1280, kH = 720;
  g.pointers().setScreenSize(kW, kH);
  const ScreenRect stick = uiRectOf(g.at("Player/HUD/Stick"), kW, kH);
  const float x = (stick.left + stick.right) / 2, y = (stick.bottom + stick.top) / 2;
  g.pointers().pointerDown(4, x, y);
  g.pointers().pointerMove(4, x, y + stick.height() / 2);
  g.frames(5);
  EXPECT_GT(e.input().joystick().vertical(), 0.5f) << "the drag reached the stick";
  g.pointers().pointerUp(4, x, y + stick.height() / 2);
  g.frames(2);
  EXPECT_EQ(clicksSince(e, before), 0) << "the stick";

  // A real touch on a button goes through the same press.
  const ScreenRect run = uiRectOf(g.at("Player/HUD/Buttons/Run"), kW, kH);
  g.pointers().pointerDown(5, (run.left + run.right) / 2, (run.bottom + run.top) / 2);
  g.pointers().pointerUp(5, (run.left + run.right) / 2, (run.bottom + run.top) / 2);
  EXPECT_EQ(clicksSince(e, before), 1) << "a touch on Run";
}

}  // namespace
}  // namespace prowl
