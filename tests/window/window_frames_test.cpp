// The game drawn in a real (hidden) window, the way `prowl play` draws it:
// splash, menu, the lock dialog, a level with its bars and stick, the pause
// panel, and screenshots at a super size. Each frame is read back and
// checked where a player would look, and kept as a PNG in the build's
// test-artifacts folder. Skipped where no display can be opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/game_runtime.h"
#include "app/play_command.h"
#include "game/player/reach_cue.h"
#include "platform/core/engine.h"
#include "platform/nav/navigation.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/render_world.h"
#include "platform/render/screen_capture.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_drawing.h"
#include "platform/window/gl_window.h"
#include "platform/window/sdl_input.h"
#include "support/drawn_ui.h"
#include "support/scene_lookup.h"
#include "window/stored_png.h"

namespace prowl::window_test {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Rgb {
  float r, g, b;
};

class WindowFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string problem = GlWindow::displayProblem();
    if (!problem.empty()) GTEST_SKIP() << "nothing to draw on here: " << problem;
    WindowOptions w;
    w.width = kWidth;
    w.height = kHeight;
    w.hidden = true;
    w.vsync = false;
    std::string error;
    ASSERT_TRUE(window_.open(w, error)) << error;
    ASSERT_TRUE(font_.load(PROWL_FONT_FILE, 48, error, PROWL_ICON_FONT_FILE)) << error;
    drawer_ = std::make_unique<app::FrameDrawer>(font_);

    ProjectSettings project;
    std::vector<SceneError> errors;
    ASSERT_TRUE(loadProject(PROWL_CONTENT_DIR "/project.yaml", project, errors));
    // The process id keeps runs of other checkouts on this machine apart.
    shots_ = fs::temp_directory_path() /
             ("prowl-window-" + std::to_string(::getpid()) + "-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(shots_);
    app::RuntimeOptions options;
    options.adverts.readiness = *AdvertReadiness::parse("never");
    options.screenshotFolder = shots_;
    runtime_ = std::make_unique<app::GameRuntime>(project, std::move(options));
    runtime_->render().attachWindow(true);
    input_ = std::make_unique<SdlInput>(engine().input(), &runtime_->pointers(), kWidth, kHeight);
  }

  void TearDown() override {
    input_.reset();
    runtime_.reset();
    drawer_.reset();
    fs::remove_all(shots_);
  }

  Engine& engine() { return runtime_->engine(); }

  void start(const char* scene) {
    std::vector<SceneError> errors;
    ASSERT_TRUE(runtime_->start(scene, errors)) << scene;
  }

  // Frames as the play loop runs them: events first, then the frame, then the drawing.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine().frame(1.0 / 60);
      drawer_->captureIfAsked(engine(), runtime_->render(), kWidth, kHeight);
    }
  }

  void send(SDL_Event e) { input_->handle(e); }
  void key(SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    send(e);
  }
  // A left click at a point of the UI's screen space (y up), as SDL reports it (y down).
  void clickAt(float x, float y) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = static_cast<int>(x);
      e.button.y = static_cast<int>(kHeight - y);
      send(e);
    }
  }
  ScreenRect rectOf(const char* path) {
    return uiRectOf(test::objectAt(engine(), path), static_cast<float>(kWidth), static_cast<float>(kHeight));
  }
  void click(const char* path) {
    const ScreenRect r = rectOf(path);
    clickAt((r.left + r.right) / 2, (r.bottom + r.top) / 2);
  }

  // Draws the frame, keeps it as test-artifacts/<name>.png, and returns it.
  const FrameImage& shoot(const std::string& name) {
    drawer_->drawOffscreen(engine(), kWidth, kHeight, frame_);
    EXPECT_EQ(frame_.width, kWidth);
    EXPECT_EQ(frame_.height, kHeight);
    const fs::path dir = PROWL_TEST_ARTIFACTS;
    fs::create_directories(dir);
    const std::vector<std::uint8_t> png = encodePng(frame_.width, frame_.height, frame_.rgba);
    std::ofstream(dir / (name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return frame_;
  }

  // The pixel at (x, y) in the UI's screen space, 0..1 per channel.
  [[nodiscard]] Rgb pixel(int x, int y) const {
    const std::size_t i =
        (static_cast<std::size_t>(kHeight - 1 - y) * kWidth + static_cast<std::size_t>(x)) * 4;
    return {frame_.rgba[i] / 255.0f, frame_.rgba[i + 1] / 255.0f, frame_.rgba[i + 2] / 255.0f};
  }
  // The share of a rectangle's pixels (shrunk by `inset` each side, and
  // leaving out those under `covered`) within `tolerance` of a colour on
  // every channel.
  [[nodiscard]] double share(const ScreenRect& r, Rgb c, float tolerance = 0.06f, int inset = 3,
                             const std::vector<ScreenRect>& covered = {}) const {
    int hits = 0, all = 0;
    for (int y = static_cast<int>(r.bottom) + inset; y < static_cast<int>(r.top) - inset; ++y)
      for (int x = static_cast<int>(r.left) + inset; x < static_cast<int>(r.right) - inset; ++x) {
        bool hidden = false;
        for (const ScreenRect& o : covered)
          hidden = hidden || o.contains(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        if (hidden) continue;
        const Rgb p = pixel(x, y);
        ++all;
        if (std::fabs(p.r - c.r) <= tolerance && std::fabs(p.g - c.g) <= tolerance &&
            std::fabs(p.b - c.b) <= tolerance)
          ++hits;
      }
    return all ? static_cast<double>(hits) / all : 0;
  }
  // The white pixels in a rectangle: the letters of a label drawn in white.
  [[nodiscard]] int letters(const ScreenRect& r) const {
    int n = 0;
    for (int y = static_cast<int>(r.bottom); y < static_cast<int>(r.top); ++y)
      for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x)
        if (const Rgb p = pixel(x, y); p.r > 0.8f && p.g > 0.8f && p.b > 0.8f) ++n;
    return n;
  }
  [[nodiscard]] double brightness(const ScreenRect& r) const {
    double sum = 0;
    int all = 0;
    for (int y = static_cast<int>(r.bottom); y < static_cast<int>(r.top); ++y)
      for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x, ++all) {
        const Rgb p = pixel(x, y);
        sum += (p.r + p.g + p.b) / 3;
      }
    return all ? sum / all : 0;
  }

  GlWindow window_;
  Font font_;
  std::unique_ptr<app::FrameDrawer> drawer_;
  std::unique_ptr<app::GameRuntime> runtime_;
  std::unique_ptr<SdlInput> input_;
  FrameImage frame_;
  fs::path shots_;
};

TEST_F(WindowFrames, SplashShowsItsBackdropAndTitle) {
  start("0");
  frames(10);
  shoot("splash");
  const Rgb backdrop{0.08f, 0.1f, 0.05f};
  // Most of the screen is the backdrop; the title's letters are light on it.
  EXPECT_GT(share({0, 0, kWidth, kHeight}, backdrop), 0.8);
  const ScreenRect title = rectOf("Canvas/Title");
  EXPECT_GT(letters(title), 100) << "no white letters in the title's rectangle";
  EXPECT_GT(share({0, 0, kWidth, title.bottom}, backdrop), 0.95);
}

TEST_F(WindowFrames, MenuThenLevelNineOpensTheLockPanel) {
  start("Menu");
  frames(90);  // the first panel fades in
  shoot("menu");
  const Rgb button{0.55f, 0.38f, 0.2f};
  EXPECT_GT(share(rectOf("Canvas/MainPanel/Start"), button), 0.6);

  // Clicked as a player clicks: Start, then the locked ninth mission. On a
  // first run only mission 1 is open: its tile is lit, the others dark.
  click("Canvas/MainPanel/Start");
  frames(90);
  shoot("level_select");
  const Rgb locked{0.19f, 0.21f, 0.16f};
  EXPECT_GT(share(rectOf("Canvas/LevelSelect/Mission9"), locked, 0.06f, 3,
                  {rectOf("Canvas/LevelSelect/Mission9/Number"), rectOf("Canvas/LevelSelect/Mission9/Icon")}),
            0.9);
  const Rgb next{0.9f, 0.66f, 0.26f};
  EXPECT_GT(share(rectOf("Canvas/LevelSelect/Mission1"), next, 0.1f, 3,
                  {rectOf("Canvas/LevelSelect/Mission1/Number"), rectOf("Canvas/LevelSelect/Mission1/Icon")}),
            0.9);
  click("Canvas/LevelSelect/Mission9");
  frames(90);
  shoot("lock_panel");
  // The dialog's card hides the missions it lies over; the button and the
  // message's white letters are drawn on it.
  const Rgb card{0.1f, 0.12f, 0.08f};
  std::vector<ScreenRect> onCard;
  for (const char* part : {"Ok", "Message", "Hint", "Padlock"})
    onCard.push_back(rectOf((std::string("Canvas/LockPanel/") + part).c_str()));
  for (const char* hidden : {"Mission11", "Mission14", "Mission26", "Mission31"})
    EXPECT_GT(share(rectOf((std::string("Canvas/LevelSelect/") + hidden).c_str()), card, 0.06f, 3, onCard),
              0.95)
        << hidden << " shows through the lock dialog";
  EXPECT_GT(share(rectOf("Canvas/LockPanel/Ok"), button), 0.8);
  EXPECT_GT(letters(rectOf("Canvas/LockPanel/Message")), 500) << "the lock message is not drawn";
}

TEST_F(WindowFrames, LevelSelectDrawsTicksOnClearedTilesAndPadlocksOnLockedOnes) {
  // The icons come from the icon font, as play draws them.
  std::string error;
  ASSERT_TRUE(font_.load(PROWL_FONT_FILE, 48, error, PROWL_ICON_FONT_FILE)) << error;
  drawer_ = std::make_unique<app::FrameDrawer>(font_);
  engine().prefs().set("levelscleared", 4);  // missions 1 to 3 cleared, 4 next
  start("Menu");
  frames(40);
  click("Canvas/MainPanel/Start");
  frames(40);
  shoot("level_select_progress");
  // A tick is green, a padlock pale, the play mark white: count each colour
  // under each tile's icon.
  const Rgb tick{0.62f, 0.95f, 0.45f};
  const Rgb padlock{0.78f, 0.75f, 0.64f};
  const auto inked = [&](int n, Rgb c) {
    const ScreenRect r = rectOf(("Canvas/LevelSelect/Mission" + std::to_string(n) + "/Icon").c_str());
    return share(r, c, 0.08f, 0) * r.width() * r.height();
  };
  for (int n = 1; n <= 12; ++n) {
    SCOPED_TRACE("mission " + std::to_string(n));
    EXPECT_EQ(inked(n, tick) > 40, n <= 3);
    EXPECT_EQ(inked(n, padlock) > 40, n >= 5);
  }
  // The next mission's play mark is drawn dark on its bright tile.
  EXPECT_GT(inked(4, {0, 0, 0}) + inked(4, {0.1f, 0.1f, 0.1f}), 40) << "the next mission's mark is not drawn";
  EXPECT_LT(inked(5, {0, 0, 0}) + inked(5, {0.1f, 0.1f, 0.1f}), 5);
}

TEST_F(WindowFrames, LevelShowsTheThreeBarsAndTheStickThenPausesOnEscape) {
  start("Level01");
  frames(30);
  shoot("level01");
  struct Bar {
    const char* name;
    Rgb color;
  };
  const std::vector<ScreenRect> buttons;  // nothing covers the bars
  for (const Bar& b : {Bar{"Health", {0.85f, 0.15f, 0.15f}}, Bar{"Water", {0.2f, 0.5f, 0.95f}},
                       Bar{"Hunger", {0.95f, 0.65f, 0.1f}}}) {
    const std::string path = std::string("Player/HUD/Bars/") + b.name;
    const ScreenRect full = rectOf(path.c_str());
    const float fill = test::componentAt<Image>(engine(), path).fillAmount();
    ASSERT_GT(fill, 0.2f) << b.name;
    ScreenRect filled = full;
    filled.right = full.left + full.width() * fill;
    EXPECT_GT(share(filled, b.color, 0.06f, 3, buttons), 0.9) << b.name << " bar, fill " << fill;
  }
  // The stick's knob sits in the middle of its base, light over the ground.
  const ScreenRect stick = rectOf("Player/HUD/Stick");
  const Rgb centre = pixel(static_cast<int>((stick.left + stick.right) / 2),
                           static_cast<int>((stick.bottom + stick.top) / 2));
  EXPECT_GT(centre.r, 0.7f);
  EXPECT_GT(centre.g, 0.7f);
  EXPECT_GT(centre.b, 0.7f);
  // Round with a soft rim: the base darkens the ground inside its circle,
  // not in the corners of its square, and its edge steps through at least
  // one pixel of blend rather than jumping.
  const int cy = static_cast<int>((stick.bottom + stick.top) / 2);
  const auto lum = [&](int x, int y) {
    const Rgb p = pixel(x, y);
    return (p.r + p.g + p.b) / 3;
  };
  const float inside = lum(static_cast<int>(stick.left) + 12, cy);
  const float outside = lum(static_cast<int>(stick.left) - 4, cy);
  EXPECT_LT(inside, outside - 0.05f) << "the base darkens the ground";
  EXPECT_GT(lum(static_cast<int>(stick.left) + 6, static_cast<int>(stick.bottom) + 6), inside + 0.05f)
      << "a corner of the stick's square is darkened: the base is not round";
  int blended = 0;
  for (int x = static_cast<int>(stick.left) - 2; x <= static_cast<int>(stick.left) + 3; ++x)
    blended += lum(x, cy) < outside - 0.01f && lum(x, cy) > inside + 0.01f;
  EXPECT_GE(blended, 1) << "the rim is a hard step";

  // The objective reads "Stag 0/1": the label says it, and its light letters
  // span what the font lays out for that text (a missing "/1" or a wrong
  // target would be a glyph or two shorter or longer).
  const std::string objective = "Canvas/GamePlay/GameplayPanel/Objective/Text";
  const TextLabel& goal = test::componentAt<TextLabel>(engine(), objective);
  EXPECT_EQ(goal.text, "Stag 0/1");
  const ScreenRect goalRect = rectOf(objective.c_str());
  int inkLeft = kWidth, inkRight = -1;
  for (int y = static_cast<int>(goalRect.bottom); y < static_cast<int>(goalRect.top); ++y)
    for (int x = static_cast<int>(goalRect.left); x < static_cast<int>(goalRect.right); ++x)
      if (const Rgb p = pixel(x, y); p.r > 0.75f && p.g > 0.75f && p.b > 0.7f) {
        inkLeft = std::min(inkLeft, x);
        inkRight = std::max(inkRight, x);
      }
  EXPECT_NEAR(static_cast<float>(inkRight - inkLeft + 1), font_.measure("Stag 0/1", goal.size), 5)
      << "the objective's letters span " << inkLeft << ".." << inkRight;
  // The kill step's own counter label keeps its number for the dump, but
  // only the objective card is drawn.
  EXPECT_EQ(test::componentAt<TextLabel>(engine(), "Counters/Stag").text, "0");
  EXPECT_EQ(letters(rectOf("Counters/Stag")), 0) << "the bare counter shows beside the objective";
  // Buttons are brown with white letters; the pause button is a dark disc
  // with a light pause glyph.
  const Rgb button{0.55f, 0.38f, 0.2f};
  const auto labelled = [&](const std::string& path) {
    const ScreenRect r = rectOf(path.c_str());
    EXPECT_GT(share(r, button), 0.6) << path;
    EXPECT_GT(letters(r), 50) << path << " has no label";
  };
  EXPECT_GT(letters(rectOf("Canvas/GamePlay/GameplayPanel/Pause")), 50) << "the pause glyph is not drawn";

  // A spot of ground the pause panel covers but none of its buttons does.
  const ScreenRect ground{kWidth / 2.0f - 40, 20, kWidth / 2.0f + 40, 60};
  const double before = brightness(ground);
  key(SDLK_ESCAPE, true);
  frames(1);
  key(SDLK_ESCAPE, false);
  frames(30);
  shoot("pause_panel");
  // The panel is black at 0.6 over the frozen scene.
  EXPECT_NEAR(brightness(ground), before * 0.4, 0.03);
  const Rgb resume = pixel(static_cast<int>((rectOf("Canvas/PausePanel/Resume").left + 8)),
                           static_cast<int>((rectOf("Canvas/PausePanel/Resume").bottom + 8)));
  EXPECT_GT(resume.r + resume.g + resume.b, 3 * before * 0.4 + 0.1) << "the resume button is not drawn";
  for (const char* b : {"Resume", "Replay", "MainMenu", "MoreApps"})
    labelled(std::string("Canvas/PausePanel/") + b);
  // Resume names its key, so a player who paused with escape finds the way
  // back: its white letters span what the font lays out for the words.
  const std::string resumeLabel = "Canvas/PausePanel/Resume/Label";
  const TextLabel& words = test::componentAt<TextLabel>(engine(), resumeLabel);
  EXPECT_EQ(words.text, "Resume (Enter)");
  const ScreenRect r = rectOf(resumeLabel.c_str());
  int left = kWidth, right = -1;
  for (int y = static_cast<int>(r.bottom); y < static_cast<int>(r.top); ++y)
    for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x)
      if (const Rgb p = pixel(x, y); p.r > 0.8f && p.g > 0.8f && p.b > 0.8f) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_NEAR(static_cast<float>(right - left + 1), font_.measure("Resume (Enter)", words.size), 6)
      << "the resume label's letters span " << left << ".." << right;
}

TEST_F(WindowFrames, TheMinimapTurnsWithThePlayerSoTheStagsAheadMoveLeftWhenItTurnsRight) {
  start("Level01");
  frames(30);
  const ScreenRect map = rectOf("Player/HUD/Minimap");
  const float cx = (map.left + map.right) / 2, cy = (map.bottom + map.top) / 2;
  // Where the stags' markers are drawn: the mean of their gold pixels, as an
  // angle around the map's centre (0 up, counter-clockwise positive).
  auto stagsAngle = [&](const char* name) {
    shoot(name);
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = static_cast<int>(map.bottom); y < static_cast<int>(map.top); ++y)
      for (int x = static_cast<int>(map.left); x < static_cast<int>(map.right); ++x)
        if (const Rgb p = pixel(x, y); p.r > 0.85f && p.g > 0.65f && p.g < 0.92f && p.b < 0.35f) {
          sx += x + 0.5 - cx;
          sy += y + 0.5 - cy;
          ++n;
        }
    EXPECT_GT(n, 20) << name << ": no stag on the map";
    return std::atan2(-sx, sy) * 180 / 3.14159265;
  };
  SceneObject& player = test::objectAt(engine(), "Player");
  const double before = stagsAngle("minimap_before");
  // A quarter turn to the right: what was ahead is now on the left.
  player.transform().setRotation(player.transform().rotation() * Quat::euler({0, 90, 0}));
  const double after = stagsAngle("minimap_after");
  double turned = after - before;
  while (turned > 180) turned -= 360;
  while (turned < -180) turned += 360;
  EXPECT_NEAR(turned, 90, 8) << "from " << before << " to " << after << " degrees";
}

// The predator placed behind a stag of mission 1 (held still by switching
// its agent off), `ahead` units from the muzzle to the stag's middle, with
// the view settled behind it; then the gold of the ring round the stag's
// feet, and any pale dashes, are counted in the world's part of the screen.
int ringGold(const std::function<Rgb(int, int)>& at) {
  int n = 0;
  // Right of the minimap and vitals, left of the buttons, under the objective.
  for (int y = 120; y < 560; ++y)
    for (int x = 300; x < 900; ++x)
      if (const Rgb p = at(x, y); p.r > 0.9f && p.g > 0.65f && p.b < 0.22f) ++n;
  return n;
}

// Whitish pixels on the ground (below the horizon, where grass, the
// predator and the stag are all warmer or greener than a pale dash).
int palePixels(const std::function<Rgb(int, int)>& at) {
  int n = 0;
  for (int y = 120; y < 420; ++y)
    for (int x = 300; x < 900; ++x)
      if (const Rgb p = at(x, y); p.b > 0.45f && p.r > 0.55f && p.g > 0.55f && std::fabs(p.r - p.g) < 0.15f &&
                                  std::fabs(p.g - p.b) < 0.3f)
        ++n;
  return n;
}

TEST_F(WindowFrames, TheRingUnderThePreyShowsGoldOnlyWhileAStrikeWouldLandAndNothingOutOfReach) {
  start("Level01");
  frames(2);
  SceneObject& stag = test::objectAt(engine(), "Animals/Herd01/Stag");
  stag.find<NavigationAgent>()->setEnabled(false);
  const auto& cue = test::componentAt<ReachCue>(engine(), "Player");
  const auto at = [&](int x, int y) { return pixel(x, y); };
  const ScreenRect word = rectOf("Player/HUD/StrikeNow");
  const auto wordInk = [&] {
    int n = 0;
    for (int y = static_cast<int>(word.bottom); y < static_cast<int>(word.top); ++y)
      for (int x = static_cast<int>(word.left); x < static_cast<int>(word.right); ++x)
        if (const Rgb p = pixel(x, y); p.r > 0.9f && p.g > 0.65f && p.g < 0.9f && p.b < 0.3f) ++n;
    return n;
  };
  int gold[2] = {0, 0}, pale[2] = {0, 0}, ink[2] = {0, 0};
  bool lit[2] = {false, false};
  int fewest = 1 << 30, most = 0;
  const float aheads[2] = {2.0f, 5.5f};
  for (int i = 0; i < 2; ++i) {
    const Vec3 s = stag.transform().position();
    Transform& me = test::objectAt(engine(), "Player").transform();
    me.setPosition({s.x, s.y + 0.3f, s.z - 0.8f - aheads[i]});
    me.setRotation(Quat::identity());
    frames(60);
    shoot(i == 0 ? "reach_cue_lit" : "reach_cue_out_of_reach");
    gold[i] = ringGold(at);
    pale[i] = palePixels(at);
    ink[i] = wordInk();
    lit[i] = cue.lit();
    EXPECT_EQ(cue.prey(), &stag);
    // The lit ring swells and shrinks: its gold changes over a third of a
    // second, where a still ring's would not.
    for (int f = 0; i == 0 && f < 10; ++f) {
      frames(1);
      shoot("reach_cue_pulse");
      const int g = ringGold(at);
      fewest = std::min(fewest, g);
      most = std::max(most, g);
    }
  }
  EXPECT_TRUE(lit[0]) << "two units past the muzzle a lunge lands";
  EXPECT_GT(gold[0], 150) << "a gold ring round the stag's feet";
  EXPECT_GT(ink[0], 60) << "and the word Strike! beside the predator";
  EXPECT_GT(most, fewest * 1.15) << "the lit ring pulses (gold " << fewest << ".." << most << ")";
  EXPECT_FALSE(lit[1]) << "five and a half units is out of reach";
  EXPECT_LT(gold[1], 20) << "no gold while the stag is out of reach";
  EXPECT_LT(pale[1], 30) << "nor a pale ring that reads as a cue";
  EXPECT_LT(ink[1], 10) << "nor the word";
}

// A swing at nothing says "Missed" beside the predator, on its dark card,
// and the word is gone again a moment later.
TEST_F(WindowFrames, ASwingAtNothingSaysMissed) {
  start("Level01");
  frames(30);
  const ScreenRect word = rectOf("Player/HUD/StrikeWord");
  const auto ink = [&] {
    int n = 0;
    for (int y = static_cast<int>(word.bottom); y < static_cast<int>(word.top); ++y)
      for (int x = static_cast<int>(word.left); x < static_cast<int>(word.right); ++x)
        if (const Rgb p = pixel(x, y); p.r > 0.9f && p.g > 0.72f && p.b > 0.4f && p.b < 0.7f) ++n;
    return n;
  };
  shoot("strike_word_before");
  const int before = ink();
  click("Player/HUD/Buttons/Attack");
  frames(36);  // past the lunge's reach
  shoot("strike_word_missed");
  EXPECT_EQ(test::componentAt<TextLabel>(engine(), "Player/HUD/StrikeWord").text, "Missed");
  const int shown = ink();
  frames(90);
  shoot("strike_word_gone");
  EXPECT_LT(before, 10);
  EXPECT_GT(shown, 80) << "the word's letters are drawn";
  EXPECT_LT(ink(), 10) << "and gone a moment later";
}

TEST_F(WindowFrames, SuperSizeScreenshotIsDrawnLargerAndNeverOverwrites) {
  start("Menu");
  frames(60);
  RenderWorld& render = runtime_->render();
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(render.requestCapture("shot.png", 2));
    EXPECT_EQ(render.wantedSuperSize(), 2);
    frames(1);
    EXPECT_EQ(render.wantedSuperSize(), 0);
  }
  ASSERT_EQ(render.written().size(), 2u);
  EXPECT_EQ(render.written()[0], shots_ / "shot.png");
  EXPECT_EQ(render.written()[1], shots_ / "shot-1.png");
  for (const fs::path& p : render.written()) {
    const FrameImage big = readStoredPng(p);
    EXPECT_EQ(big.width, 2 * kWidth) << p;
    EXPECT_EQ(big.height, 2 * kHeight) << p;
    ASSERT_EQ(big.rgba.size(), static_cast<std::size_t>(4 * kWidth * kHeight * 4)) << p;
    // Drawn at that size, not a screen-sized frame with its pixels doubled:
    // the letters' edges fall inside the 2 x 2 blocks a doubling would make.
    int split = 0;
    const auto w = static_cast<std::size_t>(big.width);
    for (std::size_t y = 0; y + 1 < static_cast<std::size_t>(big.height); y += 2)
      for (std::size_t x = 0; x + 1 < w; x += 2) {
        const std::uint8_t* a = &big.rgba[(y * w + x) * 4];
        if (a[0] != a[4] || a[0] != a[w * 4] || a[0] != a[w * 4 + 4]) ++split;
      }
    EXPECT_GT(split, 100) << p;
  }
  // This test may be the first of the run to keep a picture.
  fs::create_directories(PROWL_TEST_ARTIFACTS);
  fs::copy_file(render.written()[0], fs::path(PROWL_TEST_ARTIFACTS) / "menu_supersize2.png",
                fs::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace prowl::window_test

namespace prowl::window_test {
namespace {

// Only the actions that apply show, the two faces of each pair in one spot:
// a resting predator shows Get up, lit since resting is what it does, and
// not Rest; so with each pair, pressed by its key. Run and Creep are toggles
// that end each other, so the two are never lit together.
TEST_F(WindowFrames, OnlyTheActionsThatApplyShowAndWhatTheAnimalDoesIsLit) {
  start("Level01");
  frames(30);
  const std::string buttons = "Player/HUD/Buttons/";
  const Rgb accent{0.82f, 0.42f, 0.12f};
  test::DrawnUi ui;
  const auto litShare = [&](const std::string& face) { return share(rectOf(face.c_str()), accent, 0.1f, 4); };
  const auto wordSpan = [&](const std::string& face) {
    const ScreenRect r = rectOf((face + "/Word").c_str());
    int left = kWidth, right = -1;
    for (int y = static_cast<int>(r.bottom); y < static_cast<int>(r.top); ++y)
      for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x)
        if (const Rgb p = pixel(x, y); p.r > 0.75f && p.g > 0.7f && p.b > 0.6f) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return static_cast<float>(right - left + 1);
  };
  const auto icon = [&](const std::string& face) {
    return test::componentAt<TextLabel>(engine(), face + "/Label").text;
  };
  const auto press = [&](SDL_Keycode k) {
    key(k, true);
    frames(1);
    key(k, false);
    frames(20);
  };
  // What the spot shows, by its pixels and its drawn glyphs: `shown`'s face
  // (its word, its icon, lit or not) and nothing of `hidden`'s.
  const auto expectFace = [&](const std::string& shown, const std::string& hidden, const char* word, bool lit,
                              const std::string& picture) {
    SCOPED_TRACE(shown);
    shoot(picture);
    ui.build(engine());
    EXPECT_TRUE(test::objectAt(engine(), shown).activeInHierarchy());
    EXPECT_FALSE(test::objectAt(engine(), hidden).activeInHierarchy());
    EXPECT_NEAR(wordSpan(shown), font_.measure(word, 13), 4) << "the word \"" << word << "\"";
    const ScreenRect spot = rectOf(shown.c_str());
    EXPECT_GE(ui.glyphAt(spot, icon(shown)), 0) << "its icon";
    if (icon(hidden) != icon(shown)) {
      EXPECT_LT(ui.glyphAt(spot, icon(hidden)), 0) << "the other face's icon";
    }
    if (lit)
      EXPECT_GT(litShare(shown), 0.5) << "lit";
    else
      EXPECT_LT(litShare(shown), 0.02) << "not lit";
  };

  const struct {
    const char *off, *on;
    SDL_Keycode key;
    const char *offWord, *onWord;
  } pairs[] = {
      {"Rest", "StopRest", SDLK_r, "Rest", "Get up"}, {"Sleep", "StopSleep", SDLK_z, "Sleep", "Wake"},
      {"Roar", "StopRoar", SDLK_q, "Roar", "Hush"},   {"Creep", "StopCreep", SDLK_c, "Creep", "Creep"},
      {"Run", "StopRun", SDLK_LSHIFT, "Run", "Run"},
  };
  for (const auto& p : pairs) {
    const std::string off = buttons + p.off, on = buttons + p.on;
    expectFace(off, on, p.offWord, false, std::string("hud-") + p.off + "-off");
    press(p.key);
    expectFace(on, off, p.onWord, true, std::string("hud-") + p.off + "-on");
    press(p.key);
    frames(40);  // up again, or quiet
    expectFace(off, on, p.offWord, false, std::string("hud-") + p.off + "-off-again");
  }

  // Running, then creeping: the creep ends the run, and the other way round.
  press(SDLK_LSHIFT);
  press(SDLK_c);
  expectFace(buttons + "StopCreep", buttons + "Creep", "Creep", true, "hud-creep-after-run");
  expectFace(buttons + "Run", buttons + "StopRun", "Run", false, "hud-run-after-creep");
  press(SDLK_LSHIFT);
  expectFace(buttons + "StopRun", buttons + "Run", "Run", true, "hud-run-after-creep-2");
  expectFace(buttons + "Creep", buttons + "StopCreep", "Creep", false, "hud-creep-after-run-2");
}

}  // namespace
}  // namespace prowl::window_test
