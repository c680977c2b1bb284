// The novice player: its mind on screens made by hand (the only thing it
// is ever given), its eyes and hands on mission 1 as shipped, and the whole
// of it in the built program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/novice.h"
#include "app/novice_player.h"
#include "flow/flow_rig.h"
#include "game/player/reach_cue.h"
#include "platform/anim/animation_state_machine.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_router.h"
#include "support/run_binary.h"

namespace prowl {
namespace {

namespace fs = std::filesystem;
using app::HandMove;
using app::Novice;
using app::ScreenView;
using Kind = ScreenView::Mark::Kind;

// Mission 1's HUD in a few strokes: the stick at (130, 130), radius 100,
// and the buttons a player meets there.
ScreenView hud() {
  ScreenView v;
  v.playing = true;
  v.stickShown = true;
  v.stickX = v.stickY = 130;
  v.stickRadius = 100;
  v.objective = "Stag 0/1";
  // Run has to stay first in this list: screens() lights it as buttons[0], and another button put
  // ahead of it would silently change what those cases test. The last value of each entry is the
  // lit flag.
  v.buttons = {{"Run", 1066, 210, false},
               {"Walk", 958, 206, false},
               {"Attack", 1176, 100, false},
               {"Swipe", 1054, 96, false}};
  return v;
}

enum class Tap { None, Run, Walk, Attack, Swipe, Drink, StopDrinking };
// Any has two uses: as an expectation it skips the thumb check, and as a result of thumbOf it
// covers pushes that fit none of the named directions.
enum class Thumb { Lifted, Ahead, Right, Left, Any };

struct Case {
  const char* name;
  ScreenView view;
  Tap tap;
  Thumb thumb;
};

// Works back from the tapped point to a button by comparing coordinates exactly, so a tap has to
// land on the button's own x and y. A point that matches no button fails the test and counts as no
// tap. Words missing from the screen are passed over.
Tap tapped(const ScreenView& v, const HandMove& m) {
  if (!m.tap) return Tap::None;
  const std::pair<const char*, Tap> words[] = {{"Run", Tap::Run},       {"Walk", Tap::Walk},
                                               {"Attack", Tap::Attack}, {"Swipe", Tap::Swipe},
                                               {"Drink", Tap::Drink},   {"Stop drinking", Tap::StopDrinking}};
  for (const auto& [word, tap] : words)
    if (const ScreenView::Button* b = v.button(word); b && b->x == m.tapX && b->y == m.tapY) return tap;
  ADD_FAILURE() << "a tap on no button, at " << m.tapX << ", " << m.tapY;
  return Tap::None;
}

// Scales the thumb's offset to the stick's radius and sorts it into a rough direction. With the
// stick of hud(), a thumb at x 190 gives (190 - 130) / 100 = 0.6, which is Right. Sideways is
// tested first, so a diagonal push counts as a turn; 0.4 sideways with 0.9 ahead is neither a turn
// nor Ahead and comes out as Any.
Thumb thumbOf(const ScreenView& v, const HandMove& m) {
  if (!m.thumbDown) return Thumb::Lifted;
  const float h = (m.thumbX - v.stickX) / v.stickRadius, s = (m.thumbY - v.stickY) / v.stickRadius;
  if (h > 0.5f) return Thumb::Right;
  if (h < -0.5f) return Thumb::Left;
  if (s > 0.7f && std::abs(h) < 0.3f) return Thumb::Ahead;
  return Thumb::Any;
}

// Builds the table by changing one view step by step. Whatever is set stays set until the next v =
// hud(), so moving or removing a line can alter the cases after it.
std::vector<Case> screens() {
  std::vector<Case> cases;
  // The view is taken by value: each case keeps the screen as it stood at the call, whatever is
  // changed in v afterwards.
  auto add = [&](const char* name, ScreenView v, Tap tap, Thumb thumb) {
    cases.push_back({name, v, tap, thumb});
  };

  ScreenView v = hud();
  v.playing = false;
  add("no HUD on the screen: hands off", v, Tap::None, Thumb::Lifted);

  v = hud();
  // The other animal is nearer and on the same line, yet the expected run is for the target behind
  // it.
  v.marks = {{Kind::Other, 0, 0.1f}, {Kind::Target, 0, 0.6f}};
  add("a target mark far ahead: run at it", v, Tap::Run, Thumb::Ahead);
  v.buttons[0].lit = true;
  add("already running: no second tap", v, Tap::None, Thumb::Ahead);

  v = hud();
  // A mark holds its offset to the right, then ahead. Here 0.5 and 0.1 make a bearing of about 79
  // degrees, far past the 30 at which the stick is fully sideways.
  v.marks = {{Kind::Target, 0.5f, 0.1f}};
  add("the mark to the right: turn right", v, Tap::None, Thumb::Right);
  v.marks = {{Kind::Target, -0.5f, 0.1f}, {Kind::Other, 0.02f, 0.2f}};
  add("the mark to the left, another animal ahead: turn left", v, Tap::None, Thumb::Left);
  v.marks = {};
  v.mapArrow = {true, 90, -1};
  add("nothing on the map, the rim arrow to the right: turn right", v, Tap::None, Thumb::Right);
  // The rim arrow is cleared so that the edge arrow alone can cause the turn, and it points the
  // opposite way from the case before.
  v.mapArrow = {};
  v.targetArrow = {true, -80, 42};
  add("the edge arrow to the left: turn left", v, Tap::None, Thumb::Left);

  v = hud();
  v.marks = {{Kind::Target, 0, 0.03f}};
  add("no cue on the HUD, the mark close ahead: strike", v, Tap::Attack, Thumb::Any);
  v.buttons[0].lit = true;
  add("the same at a run: swipe, which keeps the run", v, Tap::Swipe, Thumb::Any);
  v = hud();
  // As near as the mark that was struck at above, but at 90 degrees: nearness alone must not bring
  // a strike.
  v.marks = {{Kind::Target, 0.03f, 0}};
  add("close but beside: no strike", v, Tap::None, Thumb::Right);
  v = hud();
  v.marks = {{Kind::Target, 0, 0.03f}};
  v.buttons[0].lit = true;
  // The mark is still at 0.03, where the map alone led to a swipe. A cue that is drawn but unlit
  // has to overrule it.
  v.cueShown = true;
  add("the cue drawn unlit: it knows better than the map", v, Tap::None, Thumb::Any);
  // The opposite disagreement: the mark moves out to 0.3, too far to strike by the map, and the
  // lit cue still decides. Run is still lit, hence the swipe.
  v.marks = {{Kind::Target, 0, 0.3f}};
  v.cueLit = true;
  add("the cue lit: strike", v, Tap::Swipe, Thumb::Any);

  v = hud();
  v.water = 0.3f;
  v.marks = {{Kind::Target, 0, 0.3f}, {Kind::Water, -0.6f, 0}};
  add("thirsty: to the water mark, not the prey", v, Tap::None, Thumb::Left);
  v.buttons.push_back({"Drink", 930, 92, false});
  add("thirsty at the water: drink", v, Tap::Drink, Thumb::Lifted);
  // The Drink button and the water mark are still on the screen; only the bar has changed, so it
  // alone must send the player back to the prey.
  v.water = 0.9f;
  add("at the water with the bar nearly full: on with the hunt", v, Tap::Run, Thumb::Ahead);

  v = hud();
  v.buttons.push_back({"Stop drinking", 365, 70, false});
  v.water = 0.5f;
  add("drinking, half full: keep drinking", v, Tap::None, Thumb::Lifted);
  v.water = 0.97f;
  add("drinking, full: stop", v, Tap::StopDrinking, Thumb::Lifted);
  v.water = 0.5f;
  // Water is back at the level that meant keep drinking two cases earlier, which leaves low health
  // as the only reason to stop.
  v.health = 0.2f;
  add("drinking while health runs out: off to hunt", v, Tap::StopDrinking, Thumb::Lifted);

  v = hud();
  // Equal offsets right and ahead put the danger at 45 degrees to the right. The target straight
  // ahead must lose to it.
  v.marks = {{Kind::Target, 0, 0.6f}, {Kind::Danger, 0.05f, 0.05f}};
  v.buttons[0].lit = true;
  add("a crocodile's mark close on the right: away to the left, at a walk to turn", v, Tap::Walk,
      Thumb::Left);

  v = hud();
  v.objective = "Stag 1/1";
  v.marks = {{Kind::Target, 0, 0.03f}};
  add("every goal met: wait", v, Tap::None, Thumb::Lifted);
  // The met goal is listed first, so reading only the first count would wrongly end the hunt. The
  // close mark is the one ignored in the case before.
  v.objective = "Zebra 1/1   Stag 0/1";
  add("one goal still open: strike", v, Tap::Attack, Thumb::Any);
  return cases;
}

TEST(NoviceMind, DecidesFromWhatTheScreenShowsAlone) {
  // Each case gets a new mind, so its answer comes from a single screen and cannot depend on the
  // cases before it.
  for (const Case& c : screens()) {
    SCOPED_TRACE(c.name);
    // Its slips are at most a tenth of the stick, so a wrong way never passes as a slip.
    Novice mind(7, 0);
    const HandMove m = mind.decide(c.view);
    EXPECT_EQ(tapped(c.view, m), c.tap);
    if (c.thumb != Thumb::Any) {
      EXPECT_EQ(thumbOf(c.view, m), c.thumb);
    }
    if (m.thumbDown) {
      EXPECT_LE(std::hypot(m.thumbX - c.view.stickX, m.thumbY - c.view.stickY), c.view.stickRadius + 0.01f)
          << "the thumb stays on the stick";
    }
  }
}

TEST(NoviceMind, MisjudgesBearingsByUpToItsAimNoiseAndTheSeedSaysHow) {
  ScreenView v = hud();
  v.marks = {{Kind::Target, 0, 0.5f}};  // dead ahead
  // Makes 200 decisions on the same screen, one look interval apart, and returns the width of the
  // thumb's sideways range. Each position is appended to hs in order, so that whole sequences can
  // be compared.
  auto spread = [&](std::uint64_t seed, double noise, std::vector<float>& hs) {
    Novice mind(seed, noise);
    float low = 1, high = -1;
    for (int i = 0; i < 200; ++i) {
      v.time = i * Novice::kLookEvery;
      const HandMove m = mind.decide(v);
      const float h = (m.thumbX - v.stickX) / v.stickRadius;
      hs.push_back(h);
      low = std::min(low, h);
      high = std::max(high, h);
    }
    return high - low;
  };
  std::vector<float> a, b, c;
  // Full sideways stick is 30 degrees off: 20 degrees of noise swings the
  // thumb by up to two thirds of the stick either way, none by a tenth.
  EXPECT_GT(spread(1, 20, a), 1.0f);
  // A slip of a tenth either way spans 0.2 of the stick; the rest is room for rounding.
  EXPECT_LT(spread(1, 0, c), 0.21f);
  EXPECT_LE(*std::max_element(a.begin(), a.end()), 20.0f / 30 + 0.11f);
  spread(1, 20, b);
  EXPECT_EQ(a, b) << "the same seed slips the same way";
  // spread() only appends. Without the clear, b would hold 400 values against the 200 in a, and
  // the two would differ whatever the seed did.
  b.clear();
  spread(2, 20, b);
  EXPECT_NE(a, b);
}

TEST(NoviceMind, IsDoneWhenTheLevelEndsOnTheScreen) {
  for (const bool cleared : {true, false}) {
    Novice mind(1, 10);
    ScreenView v = hud();
    // One look at a level in play comes first, to show that the mind is not done before the end
    // appears.
    mind.decide(v);
    EXPECT_FALSE(mind.done());
    v.playing = false;
    (cleared ? v.cleared : v.lost) = true;
    const HandMove m = mind.decide(v);
    EXPECT_TRUE(mind.done());
    EXPECT_FALSE(m.thumbDown || m.tap);
  }
}

class NoviceBody : public ::testing::Test {
 protected:
  // A constructor cannot use the fatal ASSERT macros, so a font that does not load is reported
  // with ADD_FAILURE and the test body still runs.
  NoviceBody() {
    std::string error;
    if (!font_.load(PROWL_FONT_FILE, 16, error, PROWL_ICON_FONT_FILE)) ADD_FAILURE() << error;
  }
  Font font_;
};

TEST_F(NoviceBody, TheEyesReadMissionOnesHudAsItIsDrawn) {
  flow_test::Game game("Level01");
  game.settle();
  app::NoviceEyes eyes(font_);
  ScreenView v;
  // The same view is passed to every look in this test, so each look has to replace what the last
  // one read; the empty marks at the end depend on that.
  eyes.look(game.engine(), 1, v);
  EXPECT_TRUE(v.playing);
  EXPECT_FALSE(v.cleared || v.lost);
  EXPECT_EQ(v.objective, "Stag 0/1");
  EXPECT_NEAR(v.health, 1, 0.01f);
  EXPECT_NEAR(v.water, 1, 0.01f);
  for (const char* word : {"Attack", "Swipe", "Run", "Jump"}) EXPECT_NE(v.button(word), nullptr) << word;
  EXPECT_EQ(v.button("Drink"), nullptr) << "shown only at the water";
  EXPECT_TRUE(v.stickShown);
  int targets = 0;
  for (const ScreenView::Mark& m : v.marks) {
    targets += m.kind == Kind::Target;
    EXPECT_LE(std::hypot(m.right, m.ahead), 1.01f) << "inside the map";
  }
  EXPECT_GE(targets, 1) << "the stags are gold on the map";

  EXPECT_TRUE(v.cueShown) << "the game has the in-reach ring";
  EXPECT_FALSE(v.cueLit) << "no prey in reach at the start";

  // A stag set just ahead of the predator: the ring lights, and the eyes see it.
  SceneObject& player = game.at("Player");
  SceneObject& stag = game.at("Animals/Herd02/Stag");
  const Vec3 ahead = player.transform().position() + player.transform().forward() * 2.2f;
  // Only x and z are moved; the stag keeps its own height.
  stag.transform().setPosition({ahead.x, stag.transform().position().y, ahead.z});
  game.frames(2);
  // Checks the game's own cue first, so that a stag out of reach is not mistaken for a failure of
  // the eyes.
  ASSERT_TRUE(player.find<ReachCue>()->lit()) << "the fixture's stag should stand in reach";
  eyes.look(game.engine(), 1.5, v);
  EXPECT_TRUE(v.cueLit);

  // What changes on the screen changes what it reads, and nothing else does.
  SceneObject& bars = game.at("Player/HUD/Bars");
  // Sets the drawn bar itself, so the reading can only follow if the eyes take it from the image
  // on the HUD.
  bars.child("Water")->find<Image>()->setFillAmount(0.3f);
  game.frames(1);
  eyes.look(game.engine(), 2, v);
  EXPECT_NEAR(v.water, 0.3f, 0.01f);
  game.at("Player/HUD/Minimap").setActive(false);
  game.frames(1);
  eyes.look(game.engine(), 3, v);
  EXPECT_TRUE(v.marks.empty()) << "no map, no marks";
  EXPECT_FALSE(v.playing);
}

TEST_F(NoviceBody, TheHandsPressTheStickAndButtonsAsATouchDoes) {
  flow_test::Game game("Level01");
  game.settle();
  app::NoviceEyes eyes(font_);
  app::NoviceHands hands(game.runtime().pointers());
  ScreenView v;
  eyes.look(game.engine(), 0, v);
  ASSERT_TRUE(v.stickShown);
  // This points into v, so it is used before the later look fills v again; after that the button
  // is asked for anew.
  const ScreenView::Button* run = v.button("Run");
  ASSERT_NE(run, nullptr);

  HandMove m;
  m.thumbDown = true;
  m.thumbX = v.stickX;
  m.thumbY = v.stickY + v.stickRadius;
  m.tap = true;
  m.tapX = run->x;
  m.tapY = run->y;
  hands.act(m, 0);
  const Joystick& stick = game.engine().input().joystick();
  // The thumb at the stick's top edge: full ahead, however the stick shapes
  // the pushes in between.
  EXPECT_NEAR(stick.axis("Horizontal"), 0, 0.01f);
  EXPECT_GT(stick.axis("Vertical"), 0.95f);
  AnimationStateMachine& animal = game.get<AnimationStateMachine>("Player");
  // The finger is still down during these frames, so the run must not have started yet.
  game.frames(2);
  EXPECT_FALSE(animal.getBool("runBool")) << "a button clicks when the finger lifts";
  // The tap began at time 0, so at kTapSeconds the finger lifts. The frames after it let the click
  // reach the animation state.
  hands.frame(Novice::kTapSeconds);
  game.frames(2);
  EXPECT_TRUE(animal.getBool("runBool"));
  eyes.look(game.engine(), 1, v);
  EXPECT_TRUE(v.button("Run")->lit) << "and the screen shows it running";

  // An empty move has no thumb down and no tap, which is how the hands are told to let go.
  m = {};
  hands.act(m, 1);
  EXPECT_EQ(stick.axis("Horizontal"), 0);
  EXPECT_EQ(stick.axis("Vertical"), 0) << "the thumb lifted lets the stick go";
}

class NoviceRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder is named after the test, so the tests of this fixture do not share files. It is
    // emptied first because an interrupted run may have left something behind.
    scratch_ = fs::temp_directory_path() / ("prowl-novice-" + std::string(info->name()));
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
  }
  void TearDown() override { fs::remove_all(scratch_); }
  // The arguments are taken by value, so putting "run" in front leaves the caller's list as it
  // was.
  test::BinaryResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "run");
    test::BinaryEnv env;
    env.timeoutSeconds = 120;
    return test::runProwl(args, scratch_, env);
  }
  fs::path scratch_;
};

TEST_F(NoviceRun, TheSameSeedPlaysTheSameGame) {
  int runs = 0;
  auto hash = [&](const char* seed) {
    // Each from an empty store: what a first run stores (a hint seen) changes the next.
    const std::string store = (scratch_ / ("store" + std::to_string(++runs))).string();
    const test::BinaryResult r = run(
        {"--scene", "Level01", "--novice", seed, "--seconds", "15", "--hash", "--quiet", "--prefs", store});
    EXPECT_EQ(r.exit, 0) << r.err;
    return r.out;
  };
  const std::string first = hash("5");
  // Without this check, two outputs that both lacked a hash would pass the comparison below.
  EXPECT_NE(first.find("state hash: "), std::string::npos) << first;
  EXPECT_EQ(hash("5"), first);
  EXPECT_NE(hash("6"), first) << "another seed slips otherwise";
}

TEST_F(NoviceRun, ClearsMissionOneAndSaysSoAsTheBotDoes) {
  // No --seconds is given, so the run has to end by itself once the level is over.
  const test::BinaryResult r = run({"--scene", "Level01", "--novice", "1", "--quiet"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.err.find("prowl run: the novice's levels:\n  Level01: cleared in "), std::string::npos)
      << r.err;
}

TEST_F(NoviceRun, RefusesWhatItCannotDo) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--novice", "x"}, "--novice needs a seed, a whole number, got \"x\""},
      {{"--novice", "1", "--bot"}, "--novice and --bot cannot be used together"},
      {{"--reaction", "0.3"}, "--reaction needs --novice"},
      {{"--novice", "1", "--aim-noise", "91"},
       "--aim-noise needs a number of degrees from 0 to 90, got \"91\""},
      {{"--novice", "1", "--reaction", "-1"}, "--reaction needs a number of seconds from 0 to 2"},
      {{"--novice", "1", "--record", "r.txt"}, "the novice's run cannot be recorded"},
      {{"--novice", "1", "--scene", "Menu"},
       "the novice plays a level (--scene Level01 to Level40), not \"Menu\""},
      {{"--novice", "1"}, "the novice plays a level"},
  };
  // Each message is looked for as a part of stderr, so a row may give only its beginning, as the
  // last one does. Exit status 2 is expected for every refusal.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const test::BinaryResult r = run(c.args);
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace prowl
