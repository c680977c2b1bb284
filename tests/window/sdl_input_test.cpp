// The window's events as the game reads them: keys, a game controller (a
// virtual one SDL drives like a real pad), mouse and touch on the real main
// menu, and the close event. None of this needs a display: events are built
// as SDL delivers them and handed over one by one.
#include "platform/window/sdl_input.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "app/game_runtime.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/pointer_router.h"
#include "platform/ui/ui_drawing.h"
#include "support/scene_lookup.h"

namespace prowl::window_test {
namespace {

SDL_Event keyEvent(SDL_Keycode k, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = k;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

TEST(SdlInput, KeysBecomeTheGameKeyCodesAndTheirAxes) {
  struct Row {
    SDL_Keycode sdl;
    int code;  // -1: the game does not read it
  };
  const Row rows[] = {{SDLK_ESCAPE, key::Escape},
                      {SDLK_l, key::L},
                      {SDLK_SPACE, key::Space},
                      {SDLK_UP, key::Up},
                      {SDLK_LEFT, key::Left},
                      {SDLK_w, 'w'},
                      {SDLK_7, '7'},
                      {SDLK_LSHIFT, key::Shift},
                      {SDLK_RSHIFT, key::Shift},
                      {SDLK_F1, -1}};
  for (const Row& r : rows) {
    EXPECT_EQ(keyCodeFromSdl(r.sdl), r.code) << SDL_GetKeyName(r.sdl);
    if (r.code < 0) continue;
    Input input;
    SdlInput events(input, nullptr, 640, 480);
    events.handle(keyEvent(r.sdl, true));
    EXPECT_TRUE(input.keyDown(r.code)) << SDL_GetKeyName(r.sdl);
    input.endFrame();
    events.handle(keyEvent(r.sdl, true, true));  // auto-repeat: held, not pressed again
    EXPECT_FALSE(input.keyDown(r.code));
    EXPECT_TRUE(input.key(r.code));
    events.handle(keyEvent(r.sdl, false));
    EXPECT_FALSE(input.key(r.code));
  }
  Input input;
  SdlInput events(input, nullptr, 640, 480);
  events.handle(keyEvent(SDLK_d, true));
  events.handle(keyEvent(SDLK_UP, true));
  EXPECT_EQ(input.axis("Horizontal"), 1);
  EXPECT_EQ(input.axis("Vertical"), 1);
}

TEST(SdlInput, AResizeIsReportedOnceAndMovesThePointerRoutersScreen) {
  Engine engine;
  PointerRouter router(engine);
  Input input;
  SdlInput events(input, &router, 640, 480);
  EXPECT_EQ(router.screenWidth(), 640);
  EXPECT_FALSE(events.takeResize());
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  e.window.data1 = 800;
  e.window.data2 = 600;
  events.handle(e);
  EXPECT_TRUE(events.takeResize());
  EXPECT_FALSE(events.takeResize());
  events.setWindowSize(1600, 1200);
  EXPECT_EQ(router.screenWidth(), 1600);
  EXPECT_EQ(router.screenHeight(), 1200);
}

TEST(SdlInput, ClosingTheWindowOrQuittingEndsThePlay) {
  for (bool viaWindow : {true, false}) {
    Input input;
    SdlInput events(input, nullptr, 640, 480);
    EXPECT_FALSE(events.quitAsked());
    SDL_Event e{};
    if (viaWindow) {
      e.type = SDL_WINDOWEVENT;
      e.window.event = SDL_WINDOWEVENT_CLOSE;
    } else {
      e.type = SDL_QUIT;
    }
    events.handle(e);
    EXPECT_TRUE(events.quitAsked());
  }
}

// A pad as SDL sees a real one: attached, its stick and buttons moved, its
// events pumped through SDL's own queue.
class Controller : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0)
      GTEST_SKIP() << "SDL has no controller support here: " << SDL_GetError();
    events_ = std::make_unique<SdlInput>(input_, nullptr, 640, 480);
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    device_ = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device_, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(device_);
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    pump();
  }
  void TearDown() override {
    if (joystick_) SDL_JoystickClose(joystick_);
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    if (events_) pump();
    events_.reset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
  }
  void pump() {
    SDL_JoystickUpdate();
    SDL_GameControllerUpdate();
    events_->poll();
  }
  void axes(Sint16 x, Sint16 y) {
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, x);
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, y);
    pump();
  }

  Input input_;
  std::unique_ptr<SdlInput> events_;
  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

TEST_F(Controller, LeftStickJoinsTheKeyboardAxesAndStartPauses) {
  struct Row {
    Sint16 x, y;
    bool rightKey;
    float horizontal, vertical;
  };
  const Row rows[] = {
      {32767, 0, false, 1, 0},      // full right
      {-32768, 0, false, -1, 0},    // full left
      {0, -32768, false, 0, 1},     // pushed away: forwards
      {0, 16384, false, 0, -0.5f},  // half back
      {3000, -3000, false, 0, 0},   // inside the dead zone
      {-16384, 0, true, 0.5f, 0},   // key right and half left
      {32767, 0, true, 1, 0},       // both right: still 1
  };
  for (const Row& r : rows) {
    if (r.rightKey)
      input_.press(key::Right);
    else
      input_.release(key::Right);
    axes(r.x, r.y);
    EXPECT_NEAR(input_.axis("Horizontal"), r.horizontal, 0.01) << r.x << "," << r.y;
    EXPECT_NEAR(input_.axis("Vertical"), r.vertical, 0.01) << r.x << "," << r.y;
  }
  input_.release(key::Right);
  SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_START, 1);
  pump();
  EXPECT_TRUE(input_.keyDown(key::Escape));
  SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_START, 0);
  pump();
  EXPECT_FALSE(input_.key(key::Escape));

  // Unplugged mid-push: the stick lets go.
  axes(32767, 0);
  SDL_JoystickClose(joystick_);
  joystick_ = nullptr;
  SDL_JoystickDetachVirtual(device_);
  device_ = -1;
  pump();
  EXPECT_EQ(input_.axis("Horizontal"), 0);
}

// A pad's buttons are keys of their own, which the scenes bind as they
// bind keys; start and back pause as escape does; the right stick looks round.
TEST_F(Controller, ButtonsAndTriggersAreKeysAndTheRightStickLooks) {
  const struct {
    SDL_GameControllerButton button;
    int code;
    const char* name;
  } rows[] = {
      {SDL_CONTROLLER_BUTTON_A, key::PadA, "pad-a"},
      {SDL_CONTROLLER_BUTTON_B, key::PadB, "pad-b"},
      {SDL_CONTROLLER_BUTTON_X, key::PadX, "pad-x"},
      {SDL_CONTROLLER_BUTTON_Y, key::PadY, "pad-y"},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, key::PadLeftShoulder, "pad-lb"},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, key::PadRightShoulder, "pad-rb"},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, key::PadLeftStick, "pad-l3"},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, key::PadRightStick, "pad-r3"},
      {SDL_CONTROLLER_BUTTON_BACK, key::Escape, "escape"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(keyCodeFromName(r.name), r.code);
    SDL_JoystickSetVirtualButton(joystick_, r.button, 1);
    pump();
    EXPECT_TRUE(input_.keyDown(r.code));
    input_.endFrame();
    SDL_JoystickSetVirtualButton(joystick_, r.button, 0);
    pump();
    EXPECT_FALSE(input_.key(r.code));
  }
  // A trigger presses past half its travel and lets go under a third. A
  // pad's trigger axis runs over the whole raw range, which the controller
  // layer maps onto 0..1.
  const struct {
    float travel;
    bool held;
  } pulls[] = {{0.3f, false}, {0.6f, true}, {0.4f, true}, {0.25f, false}};
  EXPECT_EQ(keyCodeFromName("pad-lt"), key::PadLeftTrigger);
  EXPECT_EQ(keyCodeFromName("pad-rt"), key::PadRightTrigger);
  for (const auto& [axis, code] : {std::pair{SDL_CONTROLLER_AXIS_TRIGGERLEFT, key::PadLeftTrigger},
                                   std::pair{SDL_CONTROLLER_AXIS_TRIGGERRIGHT, key::PadRightTrigger}})
    for (const auto& p : pulls) {
      SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(p.travel * 65535 - 32768));
      pump();
      EXPECT_EQ(input_.key(code), p.held) << code << " at " << p.travel;
    }
  EXPECT_FALSE(input_.lookHeld());
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_RIGHTX, -32768);
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_RIGHTY, 16384);
  pump();
  EXPECT_NEAR(input_.lookStickX(), -1, 0.01);
  EXPECT_NEAR(input_.lookStickY(), -0.5f, 0.01) << "pulled down looks down";
  EXPECT_TRUE(input_.lookHeld());
  EXPECT_EQ(input_.axis("Horizontal"), 0) << "the right stick does not steer";
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_RIGHTX, 2000);
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_RIGHTY, 0);
  pump();
  EXPECT_FALSE(input_.lookHeld()) << "a resting stick inside its dead zone";
}

// The mouse's right button drags the view wherever the mouse is.
TEST(SdlInput, TheRightMouseButtonDragsTheView) {
  Input input;
  SdlInput events(input, nullptr, 800, 600);
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  events.handle(e);
  EXPECT_TRUE(input.lookHeld());
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.xrel = 80;
  m.motion.yrel = 60;
  events.handle(m);
  EXPECT_NEAR(input.lookDragX(), 0.1f, 1e-5);
  EXPECT_NEAR(input.lookDragY(), -0.1f, 1e-5) << "down the screen is down";
  e.type = SDL_MOUSEBUTTONUP;
  events.handle(e);
  EXPECT_FALSE(input.lookHeld());
  input.endFrame();
  events.handle(m);
  EXPECT_EQ(input.lookDragX(), 0) << "a move with the button up looks nowhere";
}

// The shipped main menu, pressed with the mouse and with a finger.
class MenuPointers : public ::testing::Test {
 protected:
  static constexpr int kWidth = 1280, kHeight = 720;
  void SetUp() override {
    events_.reset();
    runtime_.reset();
    ProjectSettings project;
    std::vector<SceneError> errors;
    ASSERT_TRUE(loadProject(PROWL_CONTENT_DIR "/project.yaml", project, errors));
    runtime_ = std::make_unique<app::GameRuntime>(project, app::RuntimeOptions{});
    ASSERT_TRUE(runtime_->start("Menu", errors));
    events_ = std::make_unique<SdlInput>(engine().input(), &runtime_->pointers(), kWidth, kHeight);
    frames(90);  // the main panel fades in
  }
  Engine& engine() { return runtime_->engine(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine().frame(1.0 / 60);
  }
  std::unique_ptr<app::GameRuntime> runtime_;
  std::unique_ptr<SdlInput> events_;
};

TEST_F(MenuPointers, APressOnQuitQuitsOnlyWhereQuitIs) {
  const ScreenRect start = uiRectOf(test::objectAt(engine(), "Canvas/MainPanel/Quit"), kWidth, kHeight);
  const float cx = (start.left + start.right) / 2;
  const float cy = (start.bottom + start.top) / 2;  // y up
  ASSERT_GT(std::abs(cy - (kHeight - cy)), start.height()) << "the mirrored point must miss the button";
  struct Row {
    const char* how;
    bool touch;
    float x, y;  // y up, as the UI counts
    bool quits;
    float pointScale = 1;  // drawable pixels per window point (a high-density screen)
  };
  const Row rows[] = {
      {"mouse on Quit", false, cx, cy, true},
      {"finger on Quit", true, cx, cy, true},
      {"mouse where Quit would be if y were not turned", false, cx, kHeight - cy, false},
      {"finger where Quit would be if y were not turned", true, cx, kHeight - cy, false},
      {"mouse on Quit, counted in points of half the pixels", false, cx, cy, true, 2},
  };
  for (const Row& r : rows) {
    SetUp();
    ASSERT_FALSE(engine().quitRequested());
    events_->setPointScale(r.pointScale, r.pointScale);
    for (Uint32 phase : {0u, 1u}) {
      SDL_Event e{};
      if (r.touch) {
        e.type = phase == 0 ? SDL_FINGERDOWN : SDL_FINGERUP;
        e.tfinger.fingerId = 7;
        e.tfinger.x = r.x / kWidth;
        e.tfinger.y = 1 - r.y / kHeight;  // SDL: fractions from the top-left
      } else {
        e.type = phase == 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(r.x / r.pointScale);
        e.button.y = static_cast<int>((kHeight - r.y) / r.pointScale);  // SDL: points from the top
      }
      events_->handle(e);
    }
    frames(5);
    EXPECT_EQ(engine().quitRequested(), r.quits) << r.how;
  }
}

}  // namespace
}  // namespace prowl::window_test
