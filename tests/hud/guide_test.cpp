// Where to go and how long is left, in mission 1 as shipped: the map's
// marks told apart by shape, the edge arrows towards the prey and the
// water with their distances, a low bar naming itself, the map and the
// buttons fading over the prey, the legend once, and the first hunt's
// coaching (once per store, skippable, and never a pause or a panel).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "flow/flow_rig.h"
#include "game/animals/kill_counters.h"
#include "game/hud/clear_view.h"
#include "game/hud/first_hunt_coach.h"
#include "game/hud/hud_sight.h"
#include "game/hud/objective_card.h"
#include "game/hud/vital_call.h"
#include "game/player/player_controller.h"
#include "hud/hud_frame.h"
#include "platform/physics/collider.h"
#include "platform/ui/group_switches.h"
#include "platform/ui/image.h"
#include "platform/ui/minimap.h"
#include "platform/ui/minimap_view.h"
#include "platform/ui/text_label.h"

namespace prowl {
namespace {

using flow_test::Game;
using test::DrawnUi;
using test::HudFrame;

constexpr const char* kCoach = "Canvas/GamePlay/GameplayPanel/Coaching";
constexpr const char* kHint = "Canvas/GamePlay/GameplayPanel/Coaching/Hint";

std::vector<SceneObject*> prey(Game& game) {
  std::vector<SceneObject*> out;
  game.engine().scene().forEach([&](SceneObject& o) {
    if (const MinimapMarker* m = o.find<MinimapMarker>(); m && m->guide) out.push_back(&o);
  });
  return out;
}

SceneObject& player(Game& game) { return game.at("Player"); }

float groundDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Puts the level's prey `metres` from the player along `way` (player space:
// x right, z ahead), the second one twice as far.
void placePrey(Game& game, float right, float ahead) {
  const Transform& t = player(game).transform();
  const Vec3 fwd = t.forward(), side = t.rotation().rotate(Vec3::right());
  float k = 1;
  for (SceneObject* p : prey(game)) {
    const Vec3 at = t.position() + side * (right * k) + fwd * (ahead * k);
    p->transform().setPosition({at.x, t.position().y, at.z});
    k *= 2;
  }
}

std::string metres(float d) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld m", std::lround(d));
  return text;
}

bool inLabels(Game& game, const std::string& path) {
  return flow_test::section("labels", game.engine()).find("\"" + path + "\"") != std::string::npos;
}

// Puts `o` at (right, ahead) metres from the player, on the player's level.
void placeAt(Game& game, SceneObject& o, float right, float ahead) {
  const Transform& t = player(game).transform();
  const Vec3 at = t.position() + t.rotation().rotate(Vec3::right()) * right + t.forward() * ahead;
  o.transform().setPosition({at.x, t.position().y, at.z});
}

TEST(MapMarks, ThePreyIsDrawnAsALargerDiamondOtherAnimalsAsDotsCrocodilesAsTriangles) {
  Game game("Level01");
  game.settle();
  // Each kind of animal on its own spot of the map, clear of the others; the
  // prey behind the player, so that the map does not fade over them.
  const std::vector<SceneObject*> stags = prey(game);
  ASSERT_EQ(stags.size(), 2u);
  placeAt(game, *stags[0], -25, -25);
  placeAt(game, *stags[1], 25, -25);
  placeAt(game, game.at("Animals/Herd03/Gazelle"), 0, 40);
  placeAt(game, game.at("Lake/Crocodile1"), 45, 0);
  game.frames(1);
  const ObjectiveCard& card = game.get<ObjectiveCard>("Canvas/GamePlay/GameplayPanel/Objective");
  HudFrame frame;
  frame.draw(game.engine(), "map-marks");
  const SceneObject* map = &game.at("Player/HUD/Minimap");
  int preyMarks = 0, decoyMarks = 0, crocodileMarks = 0;
  for (const UiQuad& q : frame.ui().list().quads) {
    if (q.owner != map || q.texture == UiTexture::Arrow) continue;
    const float cx = (q.rect.left + q.rect.right) / 2, cy = (q.rect.bottom + q.rect.top) / 2,
                h = q.rect.width() / 2;
    const Color c = q.color;
    // Whether the mark is drawn at (x, y) halves of its size from its middle.
    auto drawn = [&](float x, float y) { return frame.is(cx + x * h, cy + y * h, c); };
    SCOPED_TRACE(testing::Message() << "mark at " << cx << ", " << cy);
    if (c == card.targetColor) {
      ++preyMarks;
      EXPECT_GE(q.rect.width(), 16) << "the prey's mark is the larger";
      // A diamond: its middle and its points on the axes, not its corners.
      EXPECT_TRUE(drawn(0, 0) && drawn(0.8f, 0) && drawn(-0.8f, 0) && drawn(0, 0.8f) && drawn(0, -0.8f));
      EXPECT_FALSE(drawn(0.65f, 0.65f) || drawn(-0.65f, 0.65f) || drawn(0.65f, -0.65f) ||
                   drawn(-0.65f, -0.65f));
    } else if (c == card.decoyColor) {
      ++decoyMarks;
      EXPECT_LE(q.rect.width(), 10);
      // A dot: round, so it reaches into the diagonals the diamond leaves empty.
      EXPECT_TRUE(drawn(0, 0) && drawn(0.5f, 0.5f) && drawn(-0.5f, 0.5f) && drawn(0.5f, -0.5f) &&
                  drawn(-0.5f, -0.5f));
    } else if (c == card.dangerColor) {
      ++crocodileMarks;
      // A triangle on its base: most of it low, its lower corners drawn, its upper ones not.
      EXPECT_GT(frame.coverage(q.rect, c).lower(), 0.65f);
      EXPECT_TRUE(drawn(0, 0) && drawn(0.7f, -0.8f) && drawn(-0.7f, -0.8f));
      EXPECT_FALSE(drawn(0.7f, 0.8f) || drawn(-0.7f, 0.8f));
    }
  }
  EXPECT_EQ(preyMarks, 2);
  EXPECT_EQ(decoyMarks, 1);
  EXPECT_EQ(crocodileMarks, 1);
}

TEST(MapMarks, AShapeNoMapDrawsIsReportedByObjectAndFieldAndDrawnAsADot) {
  Game game("Level01");
  game.settle();
  SceneObject& gazelle = game.at("Animals/Herd03/Gazelle");
  MinimapMarker& m = *gazelle.find<MinimapMarker>();
  m.setShape("star");
  EXPECT_EQ(m.drawnShape(), UiTexture::Disc);
  bool told = false;
  for (const LogLine& l : Log::lines())
    told = told || (l.level == LogLevel::Error &&
                    l.text.find("\"Animals/Herd03/Gazelle\": field shape is \"star\"") != std::string::npos);
  EXPECT_TRUE(told);
  m.setShape("triangle");
  EXPECT_EQ(m.drawnShape(), UiTexture::Triangle);
  EXPECT_EQ(m.shape, "triangle");
}

TEST(WayFinder, ThePreyArrowPointsOffTheScreenToTheNearestPreyWithItsDistance) {
  const struct {
    const char* where;
    float right, ahead;
    float turn;    // degrees, counter-clockwise from up, as drawn
    float dx, dy;  // which way from the screen's middle the arrow sits
  } cases[] = {
      {"right", 24, 2, -90, 1, 0},
      {"left", -24, 2, 90, -1, 0},
      {"behind", 0, -24, 180, 0, -1},
  };
  Game game("Level01");
  game.settle();
  HudFrame frame;
  SceneObject& arrow = game.at("Player/HUD/TargetArrow");
  const Color face = game.get<Image>("Player/HUD/TargetArrow/Face").color;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    placePrey(game, c.right, c.ahead);
    game.frames(2);
    ASSERT_TRUE(arrow.activeSelf());
    float nearest = 1e9f;
    for (SceneObject* p : prey(game))
      nearest =
          std::min(nearest, groundDistance(p->transform().position(), player(game).transform().position()));
    const TextLabel& distance = game.get<TextLabel>("Player/HUD/TargetArrow/Distance");
    EXPECT_EQ(distance.text, metres(nearest));
    EXPECT_NEAR(nearest, 24, 2);
    const float turn = game.get<Image>("Player/HUD/TargetArrow").turn;
    EXPECT_LT(std::abs(std::remainder(turn - c.turn, 360.0f)), 25) << turn;

    // As drawn: the arrow's tip in its colour on its pointing side, the
    // notch of its tail empty, on the side of the screen it points to.
    frame.draw(game.engine(), std::string("prey-arrow-") + c.where);
    const ScreenRect r = DrawnUi::rectOf(game.engine(), "Player/HUD/TargetArrow");
    const float cx = (r.left + r.right) / 2, cy = (r.bottom + r.top) / 2;
    EXPECT_GT((cx - HudFrame::kW / 2) * c.dx + (cy - HudFrame::kH / 2) * c.dy, 150) << cx << ", " << cy;
    const float a = turn * kDegToRad, ux = -std::sin(a), uy = std::cos(a);
    EXPECT_TRUE(frame.is(cx + ux * 14, cy + uy * 14, face)) << "the tip";
    EXPECT_FALSE(frame.is(cx - ux * 17, cy - uy * 17, face)) << "the tail's notch";
    // The distance reads on the arrow's inward side.
    const ScreenRect d = DrawnUi::rectOf(game.engine(), "Player/HUD/TargetArrow/Distance");
    EXPECT_GE(frame.ui().glyphAt(d, "m"), 0);
    EXPECT_GE(frame.ui().readableGlyphsIn(d), 3);
    EXPECT_LT(
        std::hypot((d.left + d.right) / 2 - HudFrame::kW / 2, (d.bottom + d.top) / 2 - HudFrame::kH / 2),
        std::hypot(cx - HudFrame::kW / 2, cy - HudFrame::kH / 2));
  }

  // In view, no arrow: nothing drawn and no distance to read.
  placePrey(game, 0, 15);
  game.frames(2);
  EXPECT_FALSE(arrow.activeSelf());
  EXPECT_FALSE(inLabels(game, "Player/HUD/TargetArrow/Distance"));

  // One stag in view ahead, a nearer one beside, off the screen: the one in
  // view is being chased, and no arrow turns the player away from it.
  const std::vector<SceneObject*> stags = prey(game);
  ASSERT_GE(stags.size(), 2u);
  const Transform& t = player(game).transform();
  const Vec3 side = t.rotation().rotate(Vec3::right());
  const Vec3 beside = t.position() + side * 12, ahead = t.position() + t.forward() * 20;
  stags[0]->transform().setPosition({beside.x, t.position().y, beside.z});
  stags[1]->transform().setPosition({ahead.x, t.position().y, ahead.z});
  game.frames(2);
  EXPECT_FALSE(arrow.activeSelf()) << "a stag in view is the one to go for";
  // Far off, the one in view no longer counts as chased.
  const Vec3 far = t.position() + t.forward() * 90;
  stags[1]->transform().setPosition({far.x, t.position().y, far.z});
  game.frames(2);
  EXPECT_TRUE(arrow.activeSelf()) << "the arrow points to the nearer one beside";
}

// With water low, the call under the map and the coach's hint card both
// show; whichever way the player faces and wherever the prey is, neither
// arrow nor its distance sits under a card or the other arrow, and the
// distances stay readable as drawn.
TEST(WayFinder, NoArrowOrItsDistanceSitsUnderAnotherCard) {
  Game game("Level01");
  game.settle();
  game.get<Image>("Player/HUD/Bars/Water").setFillAmount(0.3f);
  game.frames(4);
  ASSERT_TRUE(game.at("Player/HUD/VitalCall").activeSelf());
  ASSERT_TRUE(game.at(kHint).activeSelf());
  std::vector<std::string> cards = {"Player/HUD/VitalCall", kHint, "Player/HUD/Minimap",
                                    "Player/HUD/MapLegend", "Canvas/GamePlay/GameplayPanel/Objective"};
  for (const auto& b : game.at("Player/HUD/Buttons").children()) cards.push_back(b->path());
  const auto overlap = [](const ScreenRect& a, const ScreenRect& b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
  };
  HudFrame frame;
  int checked = 0;
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    player(game).transform().setRotation(Quat::euler(0, i * 30.0f, 0));
    const float b = static_cast<float>(i * 47 % 360) * kDegToRad;
    placePrey(game, 24 * std::sin(b), 24 * std::cos(b));
    game.frames(3);
    frame.draw(game.engine(), "arrows-clear-" + std::to_string(i));
    for (const char* arrow : {"Player/HUD/TargetArrow", "Player/HUD/WaterArrow"}) {
      if (!game.at(arrow).activeInHierarchy()) continue;
      const std::string distance = std::string(arrow) + "/Distance";
      const ScreenRect a = DrawnUi::rectOf(game.engine(), arrow),
                       d = DrawnUi::rectOf(game.engine(), distance);
      std::vector<std::string> over = cards;
      if (std::string_view(arrow) == "Player/HUD/WaterArrow")
        over.insert(over.end(), {"Player/HUD/TargetArrow", "Player/HUD/TargetArrow/Distance"});
      for (const std::string& c : over) {
        if (!game.at(c).activeInHierarchy()) continue;
        const ScreenRect r = DrawnUi::rectOf(game.engine(), c);
        EXPECT_FALSE(overlap(a, r)) << arrow << " under " << c;
        EXPECT_FALSE(overlap(d, r)) << distance << " under " << c;
      }
      EXPECT_GE(frame.ui().readableGlyphsIn(d), 3) << distance << " reads";
      ++checked;
    }
  }
  EXPECT_GE(checked, 12) << "the arrows were there to look at";
}

TEST(WayFinder, ASpeciesWhoseGoalIsMetIsNoLongerTheWayToGo) {
  Game game("Level05");  // a zebra and a stag
  game.settle();
  auto guides = [&](const char* species) {
    int n = 0;
    game.engine().scene().forEach([&](SceneObject& o) {
      const MinimapMarker* m = o.find<MinimapMarker>();
      if (m && o.name().rfind(species, 0) == 0) n += m->guide && m->drawnShape() == UiTexture::Diamond;
    });
    return n;
  };
  ASSERT_GE(guides("Zebra"), 1);
  ASSERT_GE(guides("Stag"), 1);
  killCounters(game.engine()).byKind[static_cast<std::size_t>(Kill::Zebra)] = 1;
  game.frames(1);
  EXPECT_EQ(guides("Zebra"), 0) << "the zebras are done with";
  EXPECT_GE(guides("Stag"), 1);
  placePrey(game, 0, -24);  // the stags behind: the arrow points to them
  game.frames(2);
  ASSERT_TRUE(game.at("Player/HUD/TargetArrow").activeSelf());
  killCounters(game.engine()).byKind[static_cast<std::size_t>(Kill::Stag)] = 1;
  game.frames(2);
  EXPECT_EQ(guides("Stag"), 0);
  EXPECT_FALSE(game.at("Player/HUD/TargetArrow").activeSelf()) << "nothing left to hunt";
}

TEST(WayFinder, WhenWaterIsLowTheWaterArrowPointsToTheNearestDrinkingPlaceUntilTheAnimalDrinks) {
  Game game("Level01");
  game.settle();
  SceneObject& arrow = game.at("Player/HUD/WaterArrow");
  Image& water = game.get<Image>("Player/HUD/Bars/Water");
  water.setFillAmount(0.55f);
  game.frames(2);
  EXPECT_FALSE(arrow.activeSelf()) << "not yet low";

  // From half a bar, when the first hunt's drink hint sends the player after it.
  water.setFillAmount(0.45f);
  game.frames(2);
  ASSERT_TRUE(arrow.activeSelf());
  float nearest = 1e9f;
  const Vec3 at = player(game).transform().position();
  for (SceneObject* o : game.engine().scene().findAllWithTag("Thirst")) {
    const Vec3 c = o->transform().position() + o->find<BoxCollider>()->center;
    nearest = std::min(nearest, groundDistance(c, at));
  }
  EXPECT_EQ(game.get<TextLabel>("Player/HUD/WaterArrow/Distance").text, metres(nearest));
  HudFrame frame;
  frame.draw(game.engine(), "water-arrow");
  const ScreenRect r = DrawnUi::rectOf(game.engine(), "Player/HUD/WaterArrow/Face");
  const Color blue = game.get<Image>("Player/HUD/WaterArrow/Face").color;
  EXPECT_GT(frame.coverage(r, blue).share(), 0.2f) << "the arrow is drawn";

  game.at("Player/HUD/EndDrink").setActive(true);  // drinking
  game.frames(2);
  EXPECT_FALSE(arrow.activeSelf());
}

TEST(VitalCall, ABarBelowAThirdNamesItselfWithWhatToDoTheEmptiestFirst) {
  const struct {
    float health, water, hunger;
    std::vector<std::string> lines;  // the call's lines, after their icons
  } cases[] = {
      {1, 1, 1, {}},
      {0.36f, 0.36f, 0.36f, {}},
      {1, 0.3f, 1, {"Water low: follow the blue arrow and drink"}},
      {0.3f, 1, 1, {"Health low: eat or drink to heal"}},
      {1, 0.3f, 0.2f, {"Hunger low: hunt: a kill feeds you", "Water low: follow the blue arrow and drink"}},
  };
  Game game("Level01");
  game.settle();
  HudFrame frame;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.health << " " << c.water << " " << c.hunger);
    game.get<Image>("Player/HUD/Bars/Health").setFillAmount(c.health);
    game.get<Image>("Player/HUD/Bars/Water").setFillAmount(c.water);
    game.get<Image>("Player/HUD/Bars/Hunger").setFillAmount(c.hunger);
    game.frames(2);
    SceneObject& card = game.at("Player/HUD/VitalCall");
    ASSERT_EQ(card.activeSelf(), !c.lines.empty());
    frame.draw(game.engine(), "vital-call-" + std::to_string(n++));
    const ScreenRect r = DrawnUi::rectOf(game.engine(), "Player/HUD/VitalCall");
    const Color face = game.get<Image>("Player/HUD/VitalCall").color;
    if (c.lines.empty()) {
      EXPECT_EQ(frame.coverage(r, face).inside, 0) << "no card drawn";
      continue;
    }
    const std::string& text = game.get<TextLabel>("Player/HUD/VitalCall/Text").text;
    std::size_t from = 0;
    for (const std::string& line : c.lines) {
      const std::size_t at = text.find(line, from);
      EXPECT_NE(at, std::string::npos) << text;
      from = at == std::string::npos ? from : at + line.size();
    }
    EXPECT_EQ(text.find('\n') == std::string::npos, c.lines.size() == 1);
    // As drawn: the card in its colour, its words readable on it, one line's height per call.
    EXPECT_GT(frame.coverage(r, face).share(), 0.5f);
    EXPECT_GE(frame.ui().readableGlyphsIn(r), 24 * static_cast<int>(c.lines.size()));
    EXPECT_NEAR(r.height(), 38 + 30 * static_cast<float>(c.lines.size() - 1), 0.5f);
  }
}

TEST(ClearView, TheButtonsFadeWhileThePreyIsBehindThemAndStillTakePresses) {
  Game game("Level01");
  game.settle();
  // A spot on the ground that shows under the Jump button.
  HudSight sight;
  sight.look(game.engine().scene());
  ASSERT_TRUE(sight.aim(game.engine()));
  const ScreenRect jump = DrawnUi::rectOf(game.engine(), "Player/HUD/Buttons/Jump");
  const Transform& t = player(game).transform();
  bool found = false;
  float right = 0, ahead = 0;
  for (float z = -5; z < 40 && !found; z += 0.25f)
    for (float x = 0; x < 40 && !found; x += 0.25f) {
      const Vec3 at = t.position() + t.rotation().rotate(Vec3::right()) * x + t.forward() * z;
      const ScreenPoint p = sight.project(at + Vec3{0, 0.8f, 0});
      if (p.ahead && jump.contains(p.x, p.y)) {
        found = true;
        right = x;
        ahead = z;
      }
    }
  ASSERT_TRUE(found);
  placePrey(game, right, ahead);
  game.frames(30);
  const ClearView& view = game.get<ClearView>("Player/HUD");
  const SceneObject& jumpButton = game.at("Player/HUD/Buttons/Jump");
  EXPECT_TRUE(view.hiding(jumpButton));
  EXPECT_NEAR(GroupSwitches::alphaAt(jumpButton), view.fadedAlpha, 0.01f);
  EXPECT_NEAR(GroupSwitches::alphaAt(game.at("Player/HUD/Buttons/Jump/Label")), view.fadedAlpha, 0.01f)
      << "its icon fades with it";
  EXPECT_FLOAT_EQ(GroupSwitches::alphaAt(game.at("Player/HUD/Buttons/Roar")), 1)
      << "only what covers the prey fades";
  EXPECT_FLOAT_EQ(GroupSwitches::alphaAt(game.at("Player/HUD/Minimap")), 1) << "the map is not over it";
  EXPECT_TRUE(game.click("Player/HUD/Buttons/Jump")) << "a faded button still takes a press";
  {
    HudFrame frame;
    frame.draw(game.engine(), "clear-view-faded");
    const Color lit = game.get<TextLabel>("Player/HUD/Buttons/Jump/Label").color;
    EXPECT_EQ(frame.coverage(jump, lit).inside, 0) << "the button's icon shows faded, not in its own colour";
    const ScreenRect roar = DrawnUi::rectOf(game.engine(), "Player/HUD/Buttons/Roar");
    EXPECT_GT(frame.coverage(roar, game.get<TextLabel>("Player/HUD/Buttons/Roar/Label").color).inside, 20);
  }

  placePrey(game, 0, 12);  // in the open middle
  game.frames(30);
  EXPECT_FALSE(view.hiding(jumpButton));
  EXPECT_FLOAT_EQ(GroupSwitches::alphaAt(jumpButton), 1);
}

TEST(MapLegend, ShowsEachMarkAsTheMapDrawsItOnceForAStore) {
  Game game("Level01");
  game.frames(2);
  SceneObject& legend = game.at("Player/HUD/MapLegend");
  ASSERT_TRUE(legend.activeSelf());
  const ObjectiveCard& card = game.get<ObjectiveCard>("Canvas/GamePlay/GameplayPanel/Objective");
  const Image& preyMark = game.get<Image>("Player/HUD/MapLegend/Prey/Mark");
  EXPECT_EQ(preyMark.color, card.targetColor);
  EXPECT_EQ(preyMark.shape, card.targetShape);
  EXPECT_EQ(game.get<Image>("Player/HUD/MapLegend/Danger/Mark").shape, card.dangerShape);
  EXPECT_EQ(game.get<Image>("Player/HUD/MapLegend/Water/Mark").shape, "square");
  EXPECT_EQ(game.get<TextLabel>("Player/HUD/MapLegend/Prey/Word").text, "Stag: your prey");
  HudFrame frame;
  frame.draw(game.engine(), "map-legend");
  const ScreenRect mark = DrawnUi::rectOf(game.engine(), "Player/HUD/MapLegend/Prey/Mark");
  EXPECT_NEAR(frame.coverage(mark, card.targetColor).share(), 0.5f, 0.12f) << "a diamond, as on the map";
  EXPECT_GT(frame.ui().readableGlyphsIn(DrawnUi::rectOf(game.engine(), "Player/HUD/MapLegend")), 40);

  // A pause does not use up its time.
  game.settle();
  ASSERT_TRUE(game.click("Canvas/GamePlay/GameplayPanel/Pause"));
  game.frames(13 * 64);
  ASSERT_TRUE(game.click("Canvas/PausePanel/Resume"));
  game.settle();
  EXPECT_TRUE(legend.activeSelf()) << "still there after a long pause";
  game.frames(13 * 64);
  EXPECT_FALSE(legend.activeSelf()) << "it goes after a while";
  EXPECT_NE(game.prefs().get("MapLegendShown"), 0);
  std::vector<SceneError> errors;
  ASSERT_TRUE(game.runtime().start("Level01", errors));
  game.frames(2);
  EXPECT_FALSE(game.at("Player/HUD/MapLegend").activeSelf()) << "once for the same prey";
  ASSERT_TRUE(game.runtime().start("Level02", errors));
  game.frames(2);
  EXPECT_FALSE(game.at("Player/HUD/MapLegend").activeSelf()) << "two stags are still stags";
}

// A mission that hunts other animals than the one before shows the legend
// again, naming each species the gold mark stands for.
TEST(MapLegend, ComesBackNamingEachSpeciesWhenTheMissionsPreyChange) {
  Game game("Level01");
  game.frames(2);
  game.prefs().set("MapLegendShown", 0);
  std::vector<SceneError> errors;
  const struct {
    const char* level;
    bool shown;
    const char* word;
  } runs[] = {
      {"Level03", true, "Zebra: your prey"},       {"Level04", false, nullptr},
      {"Level05", true, "Zebra, stag: your prey"}, {"Level05", false, nullptr},
      {"Level01", true, "Stag: your prey"},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.level);
    ASSERT_TRUE(game.runtime().start(r.level, errors));
    game.frames(2);
    const SceneObject& legend = game.at("Player/HUD/MapLegend");
    ASSERT_EQ(legend.activeSelf(), r.shown);
    if (r.shown) {
      const std::string wordPath = "Player/HUD/MapLegend/Prey/Word";
      EXPECT_EQ(game.get<TextLabel>(wordPath.c_str()).text, r.word);
      HudFrame frame;
      frame.draw(game.engine(), std::string("map-legend-") + r.level);
      EXPECT_GT(frame.ui().readableGlyphsIn(DrawnUi::rectOf(game.engine(), wordPath)), 10)
          << "the words are drawn";
      // Read to the end, as a player leaves it.
      game.frames(13 * 64);
      EXPECT_FALSE(legend.activeSelf());
    }
  }
}

// The panels, time and flags a hint must leave alone.
struct Untouched {
  explicit Untouched(Game& game) : game_(game) { panels_ = open(); }
  std::string open() {
    std::string s;
    game_.engine().scene().forEach([&](SceneObject& o) {
      if (const Menu* m = o.find<Menu>()) s += o.path() + (m->isOpen() ? "=open " : "=shut ");
    });
    return s;
  }
  void check(const char* when) {
    SCOPED_TRACE(when);
    EXPECT_FLOAT_EQ(game_.engine().clock().scale(), 1);
    EXPECT_FALSE(flowState(game_.engine()).gamePaused);
    EXPECT_EQ(open(), panels_);
  }
  Game& game_;
  std::string panels_;
};

TEST(FirstHuntCoach, TeachesTheHuntAsThePlayerGoesOneHintEachOncePerStoreNeverPausingOrOpeningAPanel) {
  Game game("Level01");
  game.settle();
  Untouched untouched(game);
  const FirstHuntCoach& coach = game.get<FirstHuntCoach>(kCoach);
  SceneObject& card = game.at(kHint);
  const TextLabel& text = game.get<TextLabel>(std::string(kHint) + "/Text");
  HudFrame frame;
  auto drawnHint = [&](const char* name) {
    frame.draw(game.engine(), std::string("coach-") + name);
    return frame.ui().readableGlyphsIn(DrawnUi::rectOf(game.engine(), std::string(kHint) + "/Text"));
  };
  EXPECT_FALSE(card.activeSelf()) << "a moment to look around first";

  game.frames(2 * 64);
  ASSERT_TRUE(card.activeSelf());
  EXPECT_EQ(coach.showing(), FirstHuntCoach::Follow);
  EXPECT_EQ(text.text, coach.followHint);
  EXPECT_GT(drawnHint("follow"), 20);
  untouched.check("follow");

  placePrey(game, 0, 15);  // closer: the way is found
  game.frames(64);
  EXPECT_EQ(coach.showing(), FirstHuntCoach::RunHint);
  EXPECT_EQ(text.text, coach.runHint);
  EXPECT_EQ(game.prefs().get(coach.key), 1 << FirstHuntCoach::Follow);
  untouched.check("run");

  ASSERT_TRUE(game.click("Player/HUD/Buttons/Run"));
  game.frames(64);
  EXPECT_FALSE(card.activeSelf()) << "the strike waits for the prey to be in reach";
  placePrey(game, 0, 3);
  game.frames(2);
  EXPECT_EQ(coach.showing(), FirstHuntCoach::Strike);
  EXPECT_GT(drawnHint("strike"), 20);
  untouched.check("strike");
  ASSERT_TRUE(game.click("Player/HUD/Buttons/Attack"));
  game.frames(64);
  EXPECT_FALSE(card.activeSelf());

  game.get<Image>("Player/HUD/Bars/Water").setFillAmount(0.45f);
  game.frames(2);
  EXPECT_EQ(coach.showing(), FirstHuntCoach::Drink);
  EXPECT_EQ(text.text, coach.drinkHint);
  untouched.check("drink");
  game.get<PlayerController>("Player").eatBool = true;  // the animal drinks
  game.frames(64);
  EXPECT_FALSE(card.activeSelf());
  EXPECT_EQ(game.prefs().get(coach.key), (1 << FirstHuntCoach::kHints) - 1);
  untouched.check("done");

  // The same store: mission 1 again teaches nothing.
  std::vector<SceneError> errors;
  ASSERT_TRUE(game.runtime().start("Level01", errors));
  game.frames(3 * 64);
  game.get<Image>("Player/HUD/Bars/Water").setFillAmount(0.3f);
  game.frames(2);
  EXPECT_FALSE(game.at(kHint).activeSelf());
}

TEST(FirstHuntCoach, AHintDoneInPassingNeverShowsAndAStoredOneStaysDone) {
  Game game("Level01");
  // Found the way and ran in an earlier try; the strike and the drink are left.
  game.prefs().set("FirstHuntHints", (1 << FirstHuntCoach::Follow) | (1 << FirstHuntCoach::RunHint));
  std::vector<SceneError> errors;
  ASSERT_TRUE(game.runtime().start("Level01", errors));
  game.frames(3 * 64);
  const FirstHuntCoach& coach = game.get<FirstHuntCoach>(kCoach);
  EXPECT_EQ(coach.showing(), FirstHuntCoach::kHints);
  // Striking before being told to is the strike learnt.
  ASSERT_TRUE(game.click("Player/HUD/Buttons/Attack"));
  game.frames(2);
  placePrey(game, 0, 3);
  game.frames(64);
  EXPECT_EQ(coach.showing(), FirstHuntCoach::kHints);
  EXPECT_EQ(game.prefs().get("FirstHuntHints") & (1 << FirstHuntCoach::Strike), 1 << FirstHuntCoach::Strike);
}

TEST(FirstHuntCoach, SkipEndsTheCoachingForThisStoreWithoutPausing) {
  Game game("Level01");
  game.settle();
  Untouched untouched(game);
  game.frames(2 * 64);
  ASSERT_TRUE(game.at(kHint).activeSelf());
  ASSERT_TRUE(game.click(std::string(kHint) + "/Skip"));
  game.frames(1);
  EXPECT_FALSE(game.at(kHint).activeSelf());
  untouched.check("skipped");
  EXPECT_EQ(game.prefs().get("FirstHuntHints"), (1 << FirstHuntCoach::kHints) - 1);
  game.get<Image>("Player/HUD/Bars/Water").setFillAmount(0.3f);
  placePrey(game, 0, 3);
  game.frames(64);
  EXPECT_FALSE(game.at(kHint).activeSelf());
  // None of the designed stored keys was written for it.
  for (const char* designed :
       {"levelscleared", "MissionSelected", "vol", "Pause", "LevelClear", "GameOver", "RewardVideo", "Load"})
    EXPECT_NE(game.get<FirstHuntCoach>(kCoach).key, designed);
}

TEST(FirstHuntCoach, EveryHintAndEveryCallFitsItsCardOnOneLine) {
  Game game("Level01");
  game.settle();
  const FirstHuntCoach& coach = game.get<FirstHuntCoach>(kCoach);
  const VitalCall& call = game.get<VitalCall>("Player/HUD/Bars");
  DrawnUi ui;
  const struct {
    std::string text;
    const char* label;
  } cases[] = {
      {coach.followHint, "Canvas/GamePlay/GameplayPanel/Coaching/Hint/Text"},
      {coach.runHint, "Canvas/GamePlay/GameplayPanel/Coaching/Hint/Text"},
      {coach.strikeHint, "Canvas/GamePlay/GameplayPanel/Coaching/Hint/Text"},
      {coach.drinkHint, "Canvas/GamePlay/GameplayPanel/Coaching/Hint/Text"},
      {call.healthCall, "Player/HUD/VitalCall/Text"},
      {call.waterCall, "Player/HUD/VitalCall/Text"},
      {call.hungerCall, "Player/HUD/VitalCall/Text"},
      {"Crocodile: keep away", "Player/HUD/MapLegend/Danger/Word"},
      {"Zebra, stag: your prey", "Player/HUD/MapLegend/Prey/Word"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TextLabel& label = game.get<TextLabel>(c.label);
    EXPECT_LE(ui.font().measure(c.text, label.size), DrawnUi::rectOf(game.engine(), c.label).width());
  }
}

// The coach teaches the hunt that wins, as the card shows it: the prey
// notices the predator however it comes, so chase it as it bolts and strike
// on the gold ring; nothing tells the player to creep.
TEST(FirstHuntCoach, TeachesTheChaseAndTheGoldRingNotCreeping) {
  Game game("Level01");
  game.settle();
  const FirstHuntCoach& coach = game.get<FirstHuntCoach>(kCoach);
  const struct {
    const std::string& hint;
    std::vector<const char*> words;
  } cases[] = {
      {coach.runHint, {"bolt", "Run", "alongside"}},
      {coach.strikeHint, {"Attack", "ring", "gold"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hint);
    for (const char* w : c.words) EXPECT_NE(c.hint.find(w), std::string::npos) << w;
  }
  for (const std::string* h : {&coach.followHint, &coach.runHint, &coach.strikeHint, &coach.drinkHint})
    EXPECT_EQ(h->find("Creep"), std::string::npos) << *h;
}

TEST(FirstHuntCoach, OnlyTheFirstMissionIsCoached) {
  Game game("Level02");
  game.frames(3 * 64);
  game.get<Image>("Player/HUD/Bars/Water").setFillAmount(0.3f);
  game.frames(2);
  EXPECT_FALSE(game.at(kHint).activeSelf());
  EXPECT_EQ(game.prefs().get("FirstHuntHints"), 0);
}

}  // namespace
}  // namespace prowl
