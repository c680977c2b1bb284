// The menus and the level's HUD and panels on phones held sideways, drawn as
// the browser draws them (720 rows, a pixel ratio of 720 over the screen's
// CSS height): every text shown is at least 11 CSS pixels high (its font
// size) and every button shown and taking presses is at least 48 CSS pixels
// each way, within the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/game_runtime.h"
#include "game/flow/flow_state.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/button.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/font.h"
#include "platform/ui/group_switches.h"
#include "platform/ui/pointer_router.h"
#include "platform/ui/ui_drawing.h"
#include "support/scene_lookup.h"

namespace prowl {
namespace {

struct Phone {
  const char* name;
  float cssWidth, cssHeight;
  [[nodiscard]] float ratio() const { return 720 / cssHeight; }
  [[nodiscard]] float width() const { return std::round(cssWidth * ratio()); }
};

constexpr Phone kPhones[] = {{"844 x 390 at 3x", 844, 390}, {"740 x 360 at 2x", 740, 360}};
constexpr float kLeastText = 11, kLeastButton = 48;

// One screen of the game: a scene, then the presses or flags that open it.
struct Moment {
  const char* name;
  const char* scene;
  std::vector<const char*> clicks;
  bool paused = false, cleared = false, over = false;
};

class Shown {
 public:
  explicit Shown(const Phone& phone) : phone_(phone) {
    ProjectSettings p;
    std::vector<SceneError> errors;
    if (!loadProject(PROWL_CONTENT_DIR "/project.yaml", p, errors)) ADD_FAILURE() << "no project";
    app::RuntimeOptions o;
    o.adverts.readiness = {AdvertReadiness::Kind::Never, 0};
    rt_ = std::make_unique<app::GameRuntime>(p, std::move(o));
    Log::setEcho(false);
    std::string error;
    if (!font_.load(PROWL_FONT_FILE, 48, error, PROWL_ICON_FONT_FILE)) ADD_FAILURE() << error;
    rt_->engine().interfaceScale().setPixelRatio(phone.ratio());
    rt_->pointers().setScreenSize(phone.width(), 720);
  }

  bool start(const Moment& m) {
    std::vector<SceneError> errors;
    if (!rt_->start(m.scene, errors)) return false;
    settle();
    FlowState& f = flowState(rt_->engine());
    f.gamePaused = m.paused;
    f.levelCleared = m.cleared;
    f.gameOver = m.over;
    settle();
    for (const char* path : m.clicks) {
      if (!test::componentAt<Button>(rt_->engine(), path).click()) return false;
      settle();
    }
    return true;
  }

  // What falls short, one line each.
  std::vector<std::string> faults() {
    Engine& e = rt_->engine();
    UiDrawList list;
    buildUiDrawList(e, phone_.width(), 720, font_, list);
    std::vector<std::string> out;
    const float r = phone_.ratio();
    for (const UiTextRun& t : list.texts) {
      if (!t.owner || GroupSwitches::alphaAt(*t.owner) < 0.99f) continue;
      if (t.size / r < kLeastText - 0.05f)
        out.push_back("text " + t.owner->path() + " " + std::to_string(t.size / r) + " CSS px");
    }
    const float k = e.interfaceScale().scaleFor(720);
    const float w = phone_.width() / k, h = 720 / k;
    e.scene().forEach([&](SceneObject& o) {
      const Button* b = o.find<Button>();
      if (!b || !b->acceptsClicks() || GroupSwitches::alphaAt(o) < 0.99f) return;
      const ScreenRect s = uiRectOf(o, w, h);
      const float cssW = s.width() * k / r, cssH = s.height() * k / r;
      if (cssW < kLeastButton - 0.05f || cssH < kLeastButton - 0.05f)
        out.push_back("button " + o.path() + " " + std::to_string(cssW) + " x " + std::to_string(cssH) +
                      " CSS px");
      if (s.left < -0.5f || s.bottom < -0.5f || s.right > w + 0.5f || s.top > h + 0.5f)
        out.push_back("button " + o.path() + " off the screen");
    });
    ++checked_;
    return out;
  }

  [[nodiscard]] int checked() const { return checked_; }

 private:
  void settle() {
    for (int i = 0; i < 40; ++i) rt_->engine().frame(1.0 / 60);
  }

  Phone phone_;
  std::unique_ptr<app::GameRuntime> rt_;
  Font font_;
  int checked_ = 0;
};

TEST(PhoneLayout, TextsAndButtonsMeetTheirPhysicalSizesOnPhonesHeldSideways) {
  const Moment moments[] = {
      {"the main menu", "Menu", {}},
      {"the level select", "Menu", {"Canvas/MainPanel/Start"}},
      {"the settings card", "Menu", {"Canvas/MainPanel/Settings"}},
      {"mission 1's HUD", "Level01", {}},
      {"the pause panel", "Level01", {}, true},
      {"the pause panel's settings", "Level01", {"Canvas/PausePanel/Settings"}, true},
      {"the level-cleared panel", "Level01", {}, false, true},
      {"the game-over panel", "Level01", {}, false, false, true},
  };
  for (const Phone& phone : kPhones) {
    for (const Moment& m : moments) {
      SCOPED_TRACE(std::string(m.name) + " on " + phone.name);
      Shown shown(phone);
      ASSERT_TRUE(shown.start(m));
      std::string all;
      for (const std::string& f : shown.faults()) all += "\n  " + f;
      EXPECT_TRUE(all.empty()) << all;
    }
  }
}

TEST(PhoneLayout, TheAutomaticScaleFollowsTheScreensDensityWithinItsRoom) {
  const struct {
    float ratio, heightPixels;
    int choice;
    float scale;
  } cases[] = {
      {1, 720, InterfaceScale::kAuto, 1},                   // a desktop window: a unit is a pixel
      {1, 1080, InterfaceScale::kAuto, 1},                  // a larger one keeps the size, not the share
      {2, 1440, InterfaceScale::kAuto, 2},                  // a desktop at twice the density
      {720 / 390.f, 720, InterfaceScale::kAuto, 1.2f},      // a phone: as large as the room allows
      {720 / 360.f, 720, InterfaceScale::kAuto, 1.2f},      //
      {720 / 390.f, 720, InterfaceScale::kLarger, 1.344f},  // larger, short of the least room
      {720 / 390.f, 720, InterfaceScale::kSmaller, 1.0714f},
      {1, 720, InterfaceScale::kLarger, 1.12f},
      {1, 400, InterfaceScale::kAuto, 1},  // never under a pixel to a unit by itself
  };
  for (const auto& c : cases) {
    InterfaceScale s;
    s.setPixelRatio(c.ratio);
    s.setChoice(c.choice);
    EXPECT_NEAR(s.scaleFor(c.heightPixels), c.scale, 1e-3f) << c.ratio << " at " << c.heightPixels;
  }
  InterfaceScale s;
  s.setPixelRatio(720 / 390.f);
  s.setChoice(InterfaceScale::kLarger);
  EXPECT_FALSE(s.changes(InterfaceScale::kLarger, 720));
  EXPECT_TRUE(s.changes(InterfaceScale::kAuto, 720));
  s.setPixelRatio(-3);
  EXPECT_EQ(s.pixelRatio(), 1);
}

}  // namespace
}  // namespace prowl
