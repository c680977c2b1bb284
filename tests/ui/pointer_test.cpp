// Touches and the mouse on a real scene: what a press reaches, what a
// release clicks, the on-screen stick under a thumb and the keyboard, and two
// fingers at once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/scene/scene_file.h"
#include "platform/services/advert_service.h"
#include "platform/services/service_classes.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_router.h"
#include "platform/ui/touch_joystick.h"
#include "platform/ui/ui_classes.h"
#include "platform/ui/ui_drawing.h"
#include "support/scene_lookup.h"

namespace prowl {
namespace {

// Records which buttons' bindings ran, in order.
class PressProbe : public Component {
 public:
  std::string ran;
  // Names are joined by single spaces, so a click on A and then one on B reads "a b", and an empty
  // string means no binding ran.
  void note(const char* what) { ran += ran.empty() ? what : std::string(" ") + what; }
  void over() { note("over"); }
  void under() { note("under"); }
  void glass() { note("glass"); }
  void shielded() { note("shielded"); }
  void hidden() { note("hidden"); }
  void door() { note("door"); }
  void a() { note("a"); }
  void b() { note("b"); }
  static void describe(ClassBuilder<PressProbe>& c) {
    c.method("over", &PressProbe::over)
        .method("under", &PressProbe::under)
        .method("glass", &PressProbe::glass)
        .method("shielded", &PressProbe::shielded)
        .method("hidden", &PressProbe::hidden)
        .method("door", &PressProbe::door)
        .method("a", &PressProbe::a)
        .method("b", &PressProbe::b);
  }
};

// A fresh engine running the pointer fixture at 800 x 600, with the router added as a system and
// one frame already run. The probe class has to be registered before the scene is loaded, because
// the scene holds one at "Flow". Tests feed the router directly and read the results from the
// probe or from the engine's joystick axes.
struct Screen {
  Screen() : router(engine) {
    registerServiceClasses();
    ClassRegistry::add<PressProbe>("PressProbe");
    Log::setEcho(false);
    Log::clear();
    std::vector<SceneError> errors;
    auto scene = loadSceneFile(PROWL_TEST_FIXTURES "/ui/pointer.yaml", "UiPointer", -1, {}, errors);
    for (const SceneError& e : errors) ADD_FAILURE() << e.text();
    if (scene) engine.activate(std::move(scene));
    router.setScreenSize(800, 600);
    engine.addSystem(router);
    engine.frame(0.02);
  }
  // Members are destroyed in reverse order, router first, so the engine must let go of it while
  // both still exist.
  ~Screen() { engine.removeSystem(router); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // The record grows for as long as this Screen lives; a test that taps several times compares the
  // whole history, not the last click.
  std::string& ran() { return test::componentAt<PressProbe>(engine, "Flow").ran; }
  void tap(float x, float y) {
    router.pointerDown(0, x, y);
    router.pointerUp(0, x, y);
  }
  [[nodiscard]] float h() { return engine.input().joystick().horizontal(); }
  [[nodiscard]] float v() { return engine.input().joystick().vertical(); }

  // Must stay declared ahead of `router`, whose constructor is given it.
  Engine engine;
  PointerRouter router;
};

TEST(PointerRouter, APressReachesTheTopMostThingUnderItAndAReleaseOnItClicksIt) {
  const struct {
    const char* name;
    float downX, downY, upX, upY;
    const char* ran;
  } cases[] = {
      {"the higher canvas wins", 200, 200, 200, 200, "over"},
      {"beside the top button the lower one takes it", 120, 280, 120, 280, "under"},
      {"an icon presses the button it sits on", 120, 120, 120, 120, "under"},
      {"a group that does not block lets the press through", 500, 200, 500, 200, "shielded"},
      {"a backdrop swallows the press", 50, 50, 50, 50, ""},
      {"a group that is not interactable refuses the click", 200, 350, 200, 350, ""},
      {"press on one button, release on another", 150, 450, 300, 450, ""},
      {"press and slide off into nothing", 150, 450, 150, 550, ""},
      {"slide off and back before letting go", 150, 450, 160, 460, "a"},
      {"nothing there", 50, 560, 50, 560, ""},
  };
  // Each case gets its own Screen, so neither the probe's record nor a held pointer carries over.
  // A press at (150, 450) released at (160, 460) is still A's click; released at (300, 450) it
  // runs nothing, not even B's binding.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s;
    s.router.pointerDown(3, c.downX, c.downY);
    s.router.pointerMove(3, c.upX, c.upY);
    s.router.pointerUp(3, c.upX, c.upY);
    EXPECT_EQ(s.ran(), c.ran);
    // The pointer must be forgotten after its release even when the press reached nothing or was
    // refused.
    EXPECT_EQ(s.router.pointersDown(), 0);
  }
}

TEST(PointerRouter, ThePressedButtonIsDrawnDarkerAndSmallerAndARefusingOneDimmed) {
  Screen s;
  Font none;  // no text needed
  UiDrawList list;
  // Rebuilds the draw list on every call, so it shows the router's state at that moment without
  // running a frame. The quad is returned by value because the next call refills `list`.
  auto faceOf = [&](std::string_view path) {
    buildUiDrawList(s.engine, 800, 600, none, list);
    const SceneObject& o = test::objectAt(s.engine, path);
    for (const UiQuad& q : list.quads)
      if (q.owner == &o) return q;
    ADD_FAILURE() << "no quad for " << path;
    return UiQuad{};
  };
  const ScreenRect r = uiRectOf(test::objectAt(s.engine, "Back/A"), 800, 600);
  const UiQuad idle = faceOf("Back/A");
  EXPECT_EQ(idle.rect, r);
  s.router.pointerDown(1, 150, 450);
  EXPECT_TRUE(s.router.pressed(test::componentAt<Button>(s.engine, "Back/A")));
  const UiQuad held = faceOf("Back/A");
  EXPECT_LT(held.color.r, idle.color.r);
  // Only the colour darkens; an unchanged alpha shows that the button does not turn see-through.
  EXPECT_EQ(held.color.a, idle.color.a);
  // It gives about 5 % under the thumb, about its own centre.
  EXPECT_NEAR(held.rect.width(), r.width() * 0.95f, 0.01f);
  EXPECT_NEAR(held.rect.height(), r.height() * 0.95f, 0.01f);
  // Left plus right is twice the centre, so equal sums mean that the face shrank evenly on both
  // sides.
  EXPECT_NEAR(held.rect.left + held.rect.right, r.left + r.right, 0.01f);
  EXPECT_NEAR(held.rect.bottom + held.rect.top, r.bottom + r.top, 0.01f);
  s.router.pointerUp(1, 150, 450);
  EXPECT_EQ(faceOf("Back/A").color, idle.color);
  EXPECT_EQ(faceOf("Back/A").rect, r);
  // Nothing presses Door; its dimmer face is measured against A's resting red, so the base tints
  // in the fixture matter here.
  EXPECT_LT(faceOf("Back/Locked/Door").color.r, idle.color.r);
}

// The knob's centre as drawn: the stick's base is the widest disc, the knob
// the one in its colour.
float knobX(Screen& s) {
  Font none;
  UiDrawList list;
  buildUiDrawList(s.engine, 800, 600, none, list);
  const Color knob = test::componentAt<TouchJoystick>(s.engine, "Back/Stick").knobColor;
  for (const UiQuad& q : list.quads)
    if (q.color == knob) return (q.rect.left + q.rect.right) / 2;
  return -1;
}

TEST(TouchJoystick, ADragFromInsideMovesTheAxesWithinTheCircleAndReleaseCentresThem) {
  // The stick is 500..700 by 400..600: centre (600, 500), radius 100. Each
  // axis goes through the stick's dead zone and curve (the next test), so
  // half a push is 0.296 and a push at 45 degrees 0.543 each way.
  const struct {
    const char* name;
    float x, y, h, v;
  } moves[] = {
      {"centre", 600, 500, 0, 0},
      {"right edge", 700, 500, 1, 0},
      {"beyond the edge", 780, 500, 1, 0},
      {"far off the stick, still held", 600, 100, 0, -1},
      {"half way up and right", 650, 550, 0.2963f, 0.2963f},
      {"beyond on the diagonal", 800, 700, 0.5429f, 0.5429f},
  };
  Screen s;
  s.router.pointerDown(7, 600, 500);
  for (const auto& m : moves) {
    SCOPED_TRACE(m.name);
    s.router.pointerMove(7, m.x, m.y);
    s.engine.frame(0.02);  // the stick's own frame must not undo the drag
    EXPECT_NEAR(s.h(), m.h, 1e-4);
    EXPECT_NEAR(s.v(), m.v, 1e-4);
  }
  // The knob stays under the thumb (clamped to the rim), not where the
  // shaped axes are.
  s.router.pointerMove(7, 650, 500);
  EXPECT_NEAR(knobX(s), 650, 0.01);
  EXPECT_NEAR(s.h(), 0.2963f, 1e-4);
  s.router.pointerUp(7, 800, 700);
  EXPECT_EQ(s.h(), 0);
  EXPECT_EQ(s.v(), 0);
  // A press outside it does not grab it.
  s.router.pointerDown(8, 750, 500);
  s.router.pointerMove(8, 700, 500);
  EXPECT_EQ(s.h(), 0);
}

TEST(TouchJoystick, TheKeyboardDrivesItWhenNoThumbDoesAndAScriptedValueIsLeftAlone) {
  const struct {
    const char* keys;
    float h, v;
  } cases[] = {
      {"d", 1, 0}, {"a", -1, 0}, {"w", 0, 1}, {"s", 0, -1}, {"dw", std::sqrt(0.5f), std::sqrt(0.5f)},
  };
  Screen s;
  Input& in = s.engine.input();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    for (const char* k = c.keys; *k; ++k) in.press(*k);
    s.engine.frame(0.02);
    EXPECT_NEAR(s.h(), c.h, 1e-5);
    EXPECT_NEAR(s.v(), c.v, 1e-5);
    for (const char* k = c.keys; *k; ++k) in.release(*k);
    s.engine.frame(0.02);
    EXPECT_EQ(s.h(), 0);
    EXPECT_EQ(s.v(), 0);
  }
  // A run script or the bot sets the axes once; frames later they hold.
  in.joystick().set(0.3f, -0.4f);
  for (int i = 0; i < 10; ++i) s.engine.frame(0.02);
  EXPECT_FLOAT_EQ(s.h(), 0.3f);
  EXPECT_FLOAT_EQ(s.v(), -0.4f);
  // And the knob is drawn where they are.
  Font none;
  UiDrawList list;
  buildUiDrawList(s.engine, 800, 600, none, list);
  const Color knob = test::componentAt<TouchJoystick>(s.engine, "Back/Stick").knobColor;
  float top = 0, bottom = 600;
  for (const UiQuad& q : list.quads)
    if (q.color == knob) {
      top = std::max(top, q.rect.top);
      bottom = std::min(bottom, q.rect.bottom);
    }
  EXPECT_NEAR((top + bottom) / 2, 500 - 0.4f * 100, 1e-3);
  // A held thumb wins over the keys.
  s.router.pointerDown(2, 600, 600);
  in.press('a');
  s.engine.frame(0.02);
  EXPECT_NEAR(s.h(), 0, 1e-5);
  EXPECT_NEAR(s.v(), 1, 1e-5);
}

// A thumb is no instrument: a tremor at the centre must not walk the animal,
// a push ahead that strays a little aside must not turn it, and a small push
// must give a small axis, so that walking straight and turning gently are
// both easy. Full travel is still the full axis.
TEST(TouchJoystick, ATremorCountsAsNothingAndSmallPushesGiveAFineTouch) {
  const struct {
    const char* name;
    float dx, dy;  // the thumb's offset from the centre, in radii
    float h, v;
  } pushes[] = {
      {"a tremor at the centre", 0.05f, -0.08f, 0, 0},
      {"at the dead zone's edge", 0.1f, 0, 0, 0},
      {"ahead, a little aside: straight on", 0.09f, 0.99f, 0, 0.9823f},
      {"ahead, a tenth aside: barely a turn", 0.15f, 0.98f, 0.0241f, 0.9647f},
      {"a quarter push", 0, 0.25f, 0, 0.0833f},
      {"a half push", 0, 0.5f, 0, 0.2963f},
      {"three quarters", -0.75f, 0, -0.6019f, 0},
      {"full back", 0, -1, 0, -1},
  };
  Screen s;
  for (const auto& p : pushes) {
    SCOPED_TRACE(p.name);
    s.router.pointerDown(3, 600 + p.dx * 100, 500 + p.dy * 100);
    s.engine.frame(0.02);
    EXPECT_NEAR(s.h(), p.h, 1e-4);
    EXPECT_NEAR(s.v(), p.v, 1e-4);
    s.router.pointerUp(3, 600, 500);
  }
  // Growing with the push all the way from the zone's edge, with no jump.
  const TouchJoystick& stick = test::componentAt<TouchJoystick>(s.engine, "Back/Stick");
  float last = 0;
  for (int i = 0; i <= 100; ++i) {
    const float now = stick.shaped(static_cast<float>(i) / 100);
    EXPECT_GE(now, last) << i;
    EXPECT_LT(now - last, 0.03f) << i;
    EXPECT_FLOAT_EQ(stick.shaped(-static_cast<float>(i) / 100), -now) << i;
    last = now;
  }
  EXPECT_FLOAT_EQ(last, 1);
}

// A press on the free screen (nothing of the interface under it) drags the
// view: its moves reach the frame's input as look drags, in screen widths,
// while a press on a button, the stick or a backdrop drags nothing.
TEST(PointerRouter, ADragOnTheFreeScreenLooksRoundAndOneOnTheInterfaceDoesNot) {
  Screen s;
  Input& in = s.engine.input();
  EXPECT_TRUE(s.router.freeAt(400, 450));
  EXPECT_FALSE(s.router.freeAt(45, 45)) << "the backdrop";
  s.router.pointerDown(4, 400, 450);
  EXPECT_TRUE(in.lookHeld());
  s.router.pointerMove(4, 480, 450);
  s.router.pointerMove(4, 560, 420);
  EXPECT_NEAR(in.lookDragX(), 160.0f / 800, 1e-5);
  EXPECT_NEAR(in.lookDragY(), -30.0f / 600, 1e-5);
  s.engine.frame(0.02);
  EXPECT_EQ(in.lookDragX(), 0) << "a drag counts in the frame it happened in";
  EXPECT_TRUE(in.lookHeld()) << "still held";
  s.router.pointerUp(4, 560, 420);
  EXPECT_FALSE(in.lookHeld());
  EXPECT_EQ(s.ran(), "") << "the free screen presses nothing";
  for (const auto& [x, y] : {std::pair{200.0f, 200.0f}, {600.0f, 500.0f}, {45.0f, 45.0f}}) {
    s.router.pointerDown(5, x, y);
    s.router.pointerMove(5, x + 30, y);
    EXPECT_FALSE(in.lookHeld()) << x << "," << y;
    EXPECT_EQ(in.lookDragX(), 0) << x << "," << y;
    s.router.pointerUp(5, x + 30, y);
  }
  // Let go of everything (the window lost focus): no drag is left held.
  s.router.pointerDown(6, 400, 450);
  s.router.cancelAll();
  EXPECT_FALSE(in.lookHeld());
}

TEST(PointerRouter, AThumbOnTheStickAndAFingerOnAButtonAtOnce) {
  Screen s;
  s.router.pointerDown(1, 600, 500);
  s.router.pointerMove(1, 700, 500);
  s.router.pointerDown(2, 150, 450);
  EXPECT_EQ(s.router.pointersDown(), 2);
  s.router.pointerMove(1, 600, 400);  // the thumb moves while the finger is down
  s.router.pointerUp(2, 150, 450);
  EXPECT_EQ(s.ran(), "a");
  EXPECT_NEAR(s.v(), -1, 1e-5);
  // A second finger landing on the held stick does not take it over.
  s.router.pointerDown(3, 650, 500);
  // Had pointer 3 taken the stick over, (650, 500) would have set v to 0.
  EXPECT_NEAR(s.v(), -1, 1e-5);
  s.router.pointerUp(3, 650, 500);
  // Only the pointer that holds the stick may centre it, so lifting the other one changes nothing.
  EXPECT_NEAR(s.v(), -1, 1e-5);
  s.router.pointerUp(1, 600, 400);
  EXPECT_EQ(s.v(), 0);
  s.tap(225, 450);
  EXPECT_EQ(s.ran(), "a");  // the gap between A and B is no button
  s.tap(300, 450);
  EXPECT_EQ(s.ran(), "a b");
}

TEST(PointerRouter, TheHouseAdvertCoversTheScreenUntilItsCloseButtonIsTapped) {
  Screen s;
  AdvertService adverts(s.engine);
  s.engine.addSystem(adverts);
  adverts.show();
  ASSERT_TRUE(adverts.showing());
  s.tap(150, 450);  // A, under the advert's backdrop
  EXPECT_EQ(s.ran(), "");
  // Its close button sits in the top-right corner, over the stick.
  const ScreenRect close = uiRectOf(test::objectAt(s.engine, "HouseAdvert/Close"), 800, 600);
  s.tap((close.left + close.right) / 2, (close.bottom + close.top) / 2);
  EXPECT_FALSE(adverts.showing());
  // A tap still on its way to the advert as it closed is swallowed by the
  // dim it leaves behind for 0.4 s; after that, A takes taps again.
  s.engine.frame(0.02);
  s.tap(150, 450);
  EXPECT_EQ(s.ran(), "");
  EXPECT_TRUE(adverts.swallowing());
  for (int i = 0; i < 20; ++i) s.engine.frame(0.02);
  EXPECT_FALSE(adverts.swallowing());
  EXPECT_EQ(s.engine.scene().findPath("HouseAdvert (closed)"), nullptr);
  s.tap(150, 450);
  EXPECT_EQ(s.ran(), "a");
  s.engine.removeSystem(adverts);
}

}  // namespace
}  // namespace prowl
