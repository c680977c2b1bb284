// The draw list as a player would see it: bars, faded panels, labels, the
// order of canvases, the minimap, and the shipped level's HUD.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_runtime.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/canvas.h"
#include "platform/ui/group_switches.h"
#include "platform/ui/image.h"
#include "platform/ui/minimap.h"
#include "platform/ui/minimap_view.h"
#include "platform/ui/text_label.h"
#include "platform/ui/touch_joystick.h"
#include "platform/ui/ui_classes.h"
#include "platform/ui/ui_drawing.h"
#include "support/scene_lookup.h"

namespace prowl {
namespace {

constexpr float kW = 800, kH = 600;

const Font& font() {
  static const Font f = [] {
    Font loaded;
    std::string error;
    EXPECT_TRUE(loaded.load(PROWL_FONT_FILE, 32, error)) << error;
    return loaded;
  }();
  return f;
}

struct Drawing {
  Drawing() {
    registerUiClasses();
    registerMinimapClasses();
    Log::setEcho(false);
    Log::clear();
    std::vector<SceneError> errors;
    auto scene = loadSceneFile(PROWL_TEST_FIXTURES "/ui/drawing.yaml", "UiDrawing", -1, {}, errors);
    for (const SceneError& e : errors) ADD_FAILURE() << e.text();
    if (scene) engine.activate(std::move(scene));
    engine.frame(0.02);
  }
  const UiDrawList& draw() {
    buildUiDrawList(engine, kW, kH, font(), list);
    return list;
  }
  template <class T>
  T& at(std::string_view path) {
    return test::componentAt<T>(engine, path);
  }
  ScreenRect rectOf(std::string_view path) { return uiRectOf(test::objectAt(engine, path), kW, kH); }
  Engine engine;
  UiDrawList list;
};

std::vector<UiQuad> plainWithColor(const UiDrawList& l, Color c) {
  std::vector<UiQuad> out;
  for (const UiQuad& q : l.quads)
    if (q.texture != UiTexture::FontAtlas && q.color.r == c.r && q.color.g == c.g && q.color.b == c.b)
      out.push_back(q);
  return out;
}

std::vector<UiQuad> glyphsInside(const UiDrawList& l, const ScreenRect& r) {
  std::vector<UiQuad> out;
  for (const UiQuad& q : l.quads)
    if (q.texture == UiTexture::FontAtlas && q.rect.left >= r.left && q.rect.right <= r.right &&
        q.rect.bottom >= r.bottom && q.rect.top <= r.top)
      out.push_back(q);
  return out;
}

std::size_t glyphCount(const UiDrawList& l) {
  return static_cast<std::size_t>(std::count_if(
      l.quads.begin(), l.quads.end(), [](const UiQuad& q) { return q.texture == UiTexture::FontAtlas; }));
}

TEST(UiDrawing, AFilledBarDrawsTheLeftPartOfItsRectGivenByItsFill) {
  const struct {
    float fill;
    float right;  // 0: no quad at all
  } cases[] = {{0.25f, 150}, {0.5f, 200}, {1, 300}, {0, 0}};
  Drawing d;
  const Color red{0.9f, 0.1f, 0.1f, 1};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fill);
    d.at<Image>("Hud/Bar").setFillAmount(c.fill);
    const auto bars = plainWithColor(d.draw(), red);
    if (c.right == 0) {
      EXPECT_TRUE(bars.empty());
      continue;
    }
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].rect, (ScreenRect{100, 500, c.right, 520}));
  }
}

TEST(UiDrawing, AGroupsAlphaFadesThePanelAndItsLabelAndAtZeroDrawsNothing) {
  const struct {
    float alpha;
    float panelAlpha;  // of the panel's quad; 0: none
  } cases[] = {{1, 0.8f}, {0.5f, 0.4f}, {0, 0}};
  Drawing d;
  const ScreenRect panel = d.rectOf("Hud/Panel");
  const Color green{0, 0.4f, 0, 0.8f};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alpha);
    d.at<GroupSwitches>("Hud/Panel").setAlpha(c.alpha);
    const UiDrawList& l = d.draw();
    const auto quads = plainWithColor(l, green);
    const auto glyphs = glyphsInside(l, panel);
    if (c.panelAlpha == 0) {
      EXPECT_TRUE(quads.empty());
      EXPECT_TRUE(glyphs.empty());
      continue;
    }
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].color.a, c.panelAlpha);
    ASSERT_EQ(glyphs.size(), 4u);  // "Hunt"
    for (const UiQuad& g : glyphs) EXPECT_FLOAT_EQ(g.color.a, c.alpha);
  }
}

TEST(UiDrawing, ALabelLaysItsGlyphsInsideItsRectAlignedAsAsked) {
  const struct {
    const char* text;
    const char* align;
  } cases[] = {
      {"Hi", "center"}, {"Hunt the zebra", "center"}, {"Hunt the zebra at dusk", "left"}, {"Prey", "right"}};
  Drawing d;
  const ScreenRect r = d.rectOf("Hud/Caption");
  auto& label = d.at<TextLabel>("Hud/Caption");
  std::size_t previous = 0, previousLength = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    label.text = c.text;
    label.align = c.align;
    const UiDrawList& l = d.draw();
    const auto glyphs = glyphsInside(l, r);
    std::size_t letters = 0;
    for (const char* p = c.text; *p; ++p) letters += *p != ' ';
    EXPECT_EQ(glyphs.size(), letters);
    // Every glyph of the caption lies inside it (the panel's label is elsewhere).
    EXPECT_EQ(glyphCount(l) - glyphsInside(l, d.rectOf("Hud/Panel")).size() -
                  glyphsInside(l, d.rectOf("Hud/Pale")).size(),
              glyphs.size());
    // Longer text, more glyphs.
    if (std::string_view(c.text).size() > previousLength) {
      EXPECT_GT(glyphs.size(), previous);
    }
    previous = glyphs.size();
    previousLength = std::string_view(c.text).size();
    float left = r.right, right = r.left, bottom = r.top, top = r.bottom;
    for (const UiQuad& g : glyphs) {
      left = std::min(left, g.rect.left);
      right = std::max(right, g.rect.right);
      bottom = std::min(bottom, g.rect.bottom);
      top = std::max(top, g.rect.top);
    }
    // A glyph's ink starts a pixel or two off its pen.
    const std::string align = c.align;
    if (align == "center") {
      EXPECT_NEAR((left + right) / 2, (r.left + r.right) / 2, 2);
    }
    if (align == "left") {
      EXPECT_NEAR(left, r.left, 3);
    }
    if (align == "right") {
      EXPECT_NEAR(right, r.right, 3);
    }
    EXPECT_NEAR((bottom + top) / 2, (r.bottom + r.top) / 2, r.height() / 4);
  }
}

TEST(UiDrawing, AWhiteLabelOnAPaleButtonIsDrawnDarkAndStaysWhiteOnADarkPanel) {
  Drawing d;
  const UiDrawList& l = d.draw();
  const auto onButton = glyphsInside(l, d.rectOf("Hud/Pale"));
  const auto onPanel = glyphsInside(l, d.rectOf("Hud/Panel"));
  ASSERT_EQ(onButton.size(), 2u);
  ASSERT_EQ(onPanel.size(), 4u);
  EXPECT_LT(onButton[0].color.r, 0.2f);
  EXPECT_EQ(onPanel[0].color.r, 1);
  d.at<TextLabel>("Hud/Pale/Label").autoContrast = false;
  EXPECT_EQ(glyphsInside(d.draw(), d.rectOf("Hud/Pale"))[0].color.r, 1);
}

TEST(UiDrawing, CanvasesDrawBySortOrderThenSceneOrder) {
  const struct {
    int top, hud;
    bool coverLast;
  } cases[] = {{3, 0, true}, {-1, 0, false}, {0, 0, false}};
  Drawing d;
  const Color blue{0, 0, 1, 1};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.top);
    d.at<Canvas>("Top").sortOrder = c.top;
    d.at<Canvas>("Hud").sortOrder = c.hud;
    const UiDrawList& l = d.draw();
    ASSERT_FALSE(l.quads.empty());
    const UiQuad& edge = c.coverLast ? l.quads.back() : l.quads.front();
    EXPECT_EQ(edge.color, blue);
    EXPECT_EQ(edge.rect, (ScreenRect{700, 500, 780, 580}));
  }
}

TEST(UiDrawing, TheMinimapShowsActiveMarkersInsideItsRadiusWhereTheyAreAroundTheCentre) {
  // Panel 600..760 by 300..460: centre (680, 380); inside its 3-pixel rim,
  // 77 pixels for 50 units. The hunter faces north, so north is up.
  constexpr float k = 77.0f / 50;
  const struct {
    const char* marker;
    Color color;
    ScreenRect drawn;  // all zero: not drawn
  } cases[] = {
      {"Near", {1, 0, 0, 1}, {680 + 20 * k - 4, 376, 680 + 20 * k + 4, 384}},    // 20 units east
      {"Behind", {0, 1, 0, 1}, {672, 380 - 20 * k - 8, 688, 380 - 20 * k + 8}},  // 20 units south, size 2
      {"Far", {1, 1, 0, 1}, {}},                                                 // 90 units away
  };
  Drawing d;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marker);
    const auto quads = plainWithColor(d.draw(), c.color);
    if (c.drawn == ScreenRect{}) {
      EXPECT_TRUE(quads.empty());
      continue;
    }
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].texture, UiTexture::Disc);
    EXPECT_NEAR(quads[0].rect.left, c.drawn.left, 1e-3);
    EXPECT_NEAR(quads[0].rect.bottom, c.drawn.bottom, 1e-3);
    EXPECT_NEAR(quads[0].rect.right, c.drawn.right, 1e-3);
    EXPECT_NEAR(quads[0].rect.top, c.drawn.top, 1e-3);
  }
  // A killed animal's marker is switched off; moving the centre brings Far in.
  d.at<MinimapMarker>("Near").setActive(false);
  EXPECT_TRUE(plainWithColor(d.draw(), {1, 0, 0, 1}).empty());
  test::objectAt(d.engine, "Hunter").transform().setPosition({70, 0, 10});
  EXPECT_EQ(plainWithColor(d.draw(), {1, 1, 0, 1}).size(), 1u);
  EXPECT_TRUE(plainWithColor(d.draw(), {0, 1, 0, 1}).empty());  // Behind is now 63 units off
  // The centre itself is an arrow in the middle pointing up; with no centre,
  // only the panel shows.
  auto arrows = [&](const UiDrawList& l) {
    return std::count_if(l.quads.begin(), l.quads.end(), [&](const UiQuad& q) {
      return q.texture == UiTexture::Arrow && q.rect == ScreenRect{671, 371, 689, 389} && q.turn == 0;
    });
  };
  EXPECT_EQ(arrows(d.draw()), 1);
  test::objectAt(d.engine, "Hunter").setActive(false);
  const UiDrawList& l = d.draw();
  EXPECT_TRUE(plainWithColor(l, {1, 1, 0, 1}).empty());
  EXPECT_EQ(arrows(l), 0);
  EXPECT_EQ(plainWithColor(l, d.at<MinimapView>("Hud/Map").panelColor).size(), 1u);
}

TEST(UiDrawing, TheMinimapTurnsWithTheCentreSoWhatIsAheadIsUpAndAGuideOffTheMapGetsARimArrow) {
  // The hunter at (10, 0, 10) turned to face a heading; Near is 20 units
  // east of it, Behind 20 south. Where each is drawn, from the map's centre.
  constexpr float k = 77.0f / 50, d20 = 20 * k;
  const struct {
    float yaw;  // degrees, clockwise from north seen from above
    float nearX, nearY, behindX, behindY;
  } cases[] = {
      {0, d20, 0, 0, -d20},     // north up: east right, south down
      {90, 0, d20, d20, 0},     // facing east: east ahead, south to the right
      {180, -d20, 0, 0, d20},   // facing south: south ahead, east to the left
      {-90, 0, -d20, -d20, 0},  // facing west: east behind, south to the left
  };
  Drawing d;
  SceneObject& hunter = test::objectAt(d.engine, "Hunter");
  auto centreOf = [](const UiQuad& q) {
    return std::pair{(q.rect.left + q.rect.right) / 2 - 680, (q.rect.bottom + q.rect.top) / 2 - 380};
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaw);
    hunter.transform().setRotation(Quat::euler({0, c.yaw, 0}));
    const UiDrawList& l = d.draw();
    const auto nearQ = plainWithColor(l, {1, 0, 0, 1}), behindQ = plainWithColor(l, {0, 1, 0, 1});
    ASSERT_EQ(nearQ.size(), 1u);
    ASSERT_EQ(behindQ.size(), 1u);
    const auto [nx, ny] = centreOf(nearQ[0]);
    const auto [bx, by] = centreOf(behindQ[0]);
    EXPECT_NEAR(nx, c.nearX, 0.01);
    EXPECT_NEAR(ny, c.nearY, 0.01);
    EXPECT_NEAR(bx, c.behindX, 0.01);
    EXPECT_NEAR(by, c.behindY, 0.01);
  }

  // Far (90 east) as a guide: off the map, so an arrow on the rim points east,
  // which for a hunter facing east is straight up.
  auto rimArrows = [&] {
    std::vector<UiQuad> out;
    for (const UiQuad& q : d.draw().quads)
      if (q.texture == UiTexture::Arrow && q.color == d.at<MinimapView>("Hud/Map").guideColor)
        out.push_back(q);
    return out;
  };
  EXPECT_TRUE(rimArrows().empty()) << "no guide yet";
  d.at<MinimapMarker>("Far").setGuide(true);
  hunter.transform().setRotation(Quat::euler({0, 90, 0}));
  auto rim = rimArrows();
  ASSERT_EQ(rim.size(), 1u);
  auto [gx, gy] = centreOf(rim[0]);
  EXPECT_NEAR(gx, 0, 0.01);
  EXPECT_GT(gy, 50);  // near the top of the rim
  EXPECT_NEAR(rim[0].turn, 0, 1e-4);
  hunter.transform().setRotation(Quat::euler({0, 0, 0}));  // north up: east is to the right
  rim = rimArrows();
  ASSERT_EQ(rim.size(), 1u);
  std::tie(gx, gy) = centreOf(rim[0]);
  EXPECT_GT(gx, 50);
  EXPECT_NEAR(gy, 0, 0.01);
  EXPECT_NEAR(rim[0].turn, -1.5707963f, 1e-4);  // up turned clockwise to point right
  // Once a guide is on the map, the map shows it and the rim arrow goes.
  d.at<MinimapMarker>("Near").setGuide(true);
  EXPECT_TRUE(rimArrows().empty());
}

TEST(UiDrawing, TheShippedLevelShowsTheThreeBarsTheStickAndTheMinimap) {
  const std::string cache =
      (std::filesystem::temp_directory_path() / ("prowl-ui-" + std::to_string(::getpid()))).string();
  {
    ProjectSettings project;
    std::vector<SceneError> errors;
    ASSERT_TRUE(loadProject(PROWL_CONTENT_DIR "/project.yaml", project, errors));
    app::RuntimeOptions options;
    options.navMeshCache = cache;
    app::GameRuntime rt(project, options);
    Log::setEcho(false);
    ASSERT_TRUE(rt.start("Level01", errors));
    for (const SceneError& e : errors) ADD_FAILURE() << e.text();
    Engine& engine = rt.engine();
    for (int i = 0; i < 30; ++i) engine.frame(1.0 / 60);
    const float w = 1280, h = 720;
    UiDrawList list;
    buildUiDrawList(engine, w, h, font(), list);
    SceneObject* player = engine.scene().findWithTag("target");
    ASSERT_NE(player, nullptr);
    const std::string hud = player->path() + "/HUD/";
    for (const char* bar : {"Bars/Health", "Bars/Water", "Bars/Hunger"}) {
      SCOPED_TRACE(bar);
      const Image& img = test::componentAt<Image>(engine, hud + bar);
      const ScreenRect r = uiRectOf(img.object(), w, h);
      const auto quads = plainWithColor(list, img.color);
      ASSERT_EQ(quads.size(), 1u);
      EXPECT_EQ(quads[0].rect.left, r.left);
      EXPECT_EQ(quads[0].rect.bottom, r.bottom);
      EXPECT_NEAR(quads[0].rect.right, r.right, 1);  // full at the start, draining slowly
      EXPECT_GT(r.top, h / 2);                       // up at the top of the screen
    }
    const TouchJoystick& stick = test::componentAt<TouchJoystick>(engine, hud + "Stick");
    const ScreenRect sr = uiRectOf(stick.object(), w, h);
    EXPECT_LT(sr.right, w / 2);  // bottom-left
    EXPECT_LT(sr.top, h / 2);
    std::size_t inStick = 0;
    for (const UiQuad& q : list.quads)
      inStick += q.texture == UiTexture::Disc && q.rect.left >= sr.left - 1 && q.rect.right <= sr.right + 1 &&
                 q.rect.bottom >= sr.bottom - 1 && q.rect.top <= sr.top + 1;
    EXPECT_GE(inStick, 2u);  // base and knob
    const ScreenRect mr = uiRectOf(test::objectAt(engine, hud + "Minimap"), w, h);
    EXPECT_TRUE(
        std::any_of(list.quads.begin(), list.quads.end(), [&](const UiQuad& q) { return q.rect == mr; }));
  }
  std::filesystem::remove_all(cache);
}

TEST(Font, TheAtlasIsStoredBottomRowFirstSoAGlyphsTopIsAtItsHighV) {
  const Font& f = font();
  ASSERT_EQ(f.atlas().size(),
            static_cast<std::size_t>(f.atlasWidth()) * static_cast<std::size_t>(f.atlasHeight()));
  UiDrawList l;
  f.layout("T", {0, 0, 100, 100}, 32, TextAlign::Center, {}, l);
  ASSERT_EQ(l.quads.size(), 1u);
  const UiQuad& q = l.quads[0];
  ASSERT_LT(q.v0, q.v1);
  // Ink across a row of the glyph's box: the T's bar spans it, its stem does not.
  auto inkAcross = [&](float v) {
    const int y = static_cast<int>(v * static_cast<float>(f.atlasHeight()));
    int ink = 0;
    for (int x = static_cast<int>(q.u0 * static_cast<float>(f.atlasWidth()));
         x < static_cast<int>(q.u1 * static_cast<float>(f.atlasWidth())); ++x)
      ink += f.atlas()[static_cast<std::size_t>(y) * static_cast<std::size_t>(f.atlasWidth()) +
                       static_cast<std::size_t>(x)] > 128;
    return ink;
  };
  const float pixel = 1.0f / static_cast<float>(f.atlasHeight());
  EXPECT_GT(inkAcross(q.v1 - 3 * pixel), 2 * inkAcross(q.v0 + 3 * pixel));
}

TEST(Font, IconsComeFromTheIconFontGlyphByGlyphBesideTheWordsOfTheTextFont) {
  Font plain, icons;
  std::string error;
  ASSERT_TRUE(plain.load(PROWL_FONT_FILE, 32, error)) << error;
  ASSERT_TRUE(icons.load(PROWL_FONT_FILE, 32, error, PROWL_ICON_FONT_FILE)) << error;
  // Ink in the atlas under a quad: a real glyph has plenty, the stand-in's
  // box is a different place in the atlas.
  auto ink = [](const Font& f, const UiQuad& q) {
    int n = 0;
    const int w = f.atlasWidth(), h = f.atlasHeight();
    for (int y = static_cast<int>(q.v0 * static_cast<float>(h));
         y < static_cast<int>(q.v1 * static_cast<float>(h)); ++y)
      for (int x = static_cast<int>(q.u0 * static_cast<float>(w));
           x < static_cast<int>(q.u1 * static_cast<float>(w)); ++x)
        n += f.atlas()[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                       static_cast<std::size_t>(x)] > 128;
    return n;
  };
  auto quadsOf = [](const Font& f, std::string_view text) {
    UiDrawList l;
    f.layout(text, {0, 0, 400, 100}, 32, TextAlign::Left, {}, l);
    return l.quads;
  };
  const UiQuad standIn = quadsOf(icons, "?").at(0);
  const struct {
    const char* text;
    std::uint32_t codepoint;
    bool plainHasIt, iconsHaveIt;
  } cases[] = {{"\uF1B0", 0xF1B0, false, true},    // paw: only the icon font has it
               {"\uF004", 0xF004, false, true},    // heart
               {"\u2713", 0x2713, true, true},     // tick: the text font's own
               {"\uF8FE", 0xF8FE, false, false},   // in the icon block, but no one draws it
               {"\u4E00", 0x4E00, false, false}};  // outside every baked block
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(plain.has(c.codepoint), c.plainHasIt);
    EXPECT_EQ(icons.has(c.codepoint), c.iconsHaveIt);
    const auto quads = quadsOf(icons, c.text);
    ASSERT_EQ(quads.size(), 1u);
    const bool drawnAsStandIn = quads[0].u0 == standIn.u0 && quads[0].v0 == standIn.v0;
    EXPECT_EQ(drawnAsStandIn, !c.iconsHaveIt);
    if (c.iconsHaveIt) {
      EXPECT_GT(ink(icons, quads[0]), 40);
    }
  }
  // Words and icons mix in one label: icon, space (no quad), digit.
  const auto mixed = quadsOf(icons, "\uF1B0 3");
  ASSERT_EQ(mixed.size(), 2u);
  EXPECT_LT(mixed[0].rect.right, mixed[1].rect.left);
  EXPECT_GT(icons.measure("\uF1B0 3", 32), plain.measure("3", 32) * 2);

  // A broken icon font is refused by name, like the text font.
  Font broken;
  EXPECT_FALSE(broken.load(PROWL_FONT_FILE, 32, error, PROWL_TEST_FIXTURES "/ui/drawing.yaml"));
  EXPECT_NE(error.find("drawing.yaml"), std::string::npos) << error;
  EXPECT_NE(error.find("not a usable font"), std::string::npos) << error;
  EXPECT_FALSE(broken.loaded());
}

TEST(Font, AMissingBrokenOrTruncatedFileOrABadSizeIsRefusedNamingTheFile) {
  // The first kilobyte of the real font: its table directory points past the end.
  const std::string truncated =
      (std::filesystem::temp_directory_path() / ("prowl-font-" + std::to_string(::getpid()) + ".ttf"))
          .string();
  {
    std::ifstream in(PROWL_FONT_FILE, std::ios::binary);
    std::string head(1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(truncated, std::ios::binary) << head;
  }
  const struct {
    const char* path;
    float size;
    const char* says;
  } cases[] = {{"/no/such/font.ttf", 32, "cannot read the font: no such file"},
               {PROWL_TEST_FIXTURES "/ui/drawing.yaml", 32, "not a usable font"},
               {truncated.c_str(), 32, "not a usable font"},
               {PROWL_FONT_FILE, 0, "pixel height"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Font f;
    std::string error;
    EXPECT_FALSE(f.load(c.path, c.size, error));
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    UiDrawList l;
    f.layout("text", {0, 0, 100, 100}, 20, TextAlign::Left, {}, l);
    EXPECT_TRUE(l.quads.empty());
  }
  std::filesystem::remove(truncated);
}

TEST(TextLabel, AnUnknownAlignmentIsLoggedWithTheLabelAndFieldAndDrawnCentred) {
  registerUiClasses();
  Log::setEcho(false);
  Log::clear();
  auto scene = std::make_unique<Scene>("Labels");
  SceneObject& canvas = scene->create("Canvas");
  canvas.add<Canvas>();
  SceneObject& title = scene->create("Title", &canvas);
  auto& label = title.add<TextLabel>();
  label.text = "Prowl";
  label.align = "middle";
  Engine engine;
  engine.activate(std::move(scene));
  bool logged = false;
  for (const LogLine& line : Log::lines())
    logged |= line.level == LogLevel::Error && line.text.find("Canvas/Title") != std::string::npos &&
              line.text.find("align") != std::string::npos && line.text.find("middle") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_EQ(label.alignment(), TextAlign::Center);
}

}  // namespace
}  // namespace prowl
