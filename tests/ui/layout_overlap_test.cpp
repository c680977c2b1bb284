// Every panel of every shipped scene, opened on its own at 1280 x 720 and
// read from the draw list: no label's letters run into another label's, and
// none lies on a button other than the one it is written on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/game_runtime.h"
#include "game/flow/flow_state.h"
#include "game/flow/game_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/project.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/button.h"
#include "platform/ui/font.h"
#include "platform/ui/group_switches.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_classes.h"
#include "platform/ui/ui_drawing.h"
#include "support/scene_lookup.h"

namespace prowl {
namespace {

constexpr float kW = 1280, kH = 720;
// Letters that only touch, or the soft edge of a glyph, are no overlap.
constexpr float kSlack = 1;

const Font& font() {
  static const Font f = [] {
    Font loaded;
    std::string error;
    EXPECT_TRUE(loaded.load(PROWL_FONT_FILE, 48, error, PROWL_ICON_FONT_FILE)) << error;
    return loaded;
  }();
  return f;
}

bool overlap(const ScreenRect& a, const ScreenRect& b) {
  return a.left + kSlack < b.right && b.left + kSlack < a.right && a.bottom + kSlack < b.top &&
         b.bottom + kSlack < a.top;
}

bool within(const SceneObject& o, const SceneObject& ancestor) {
  for (const SceneObject* p = &o; p; p = p->parent())
    if (p == &ancestor) return true;
  return false;
}

// Whether `o`, as the draw list shows it, is a button's face.
bool isButton(const SceneObject& o) {
  const Button* b = o.find<Button>();
  return b && b->enabled();
}

// A cover: a mostly opaque picture that is not a button (a panel's
// backdrop, a card). What it is drawn over is hidden, not crowded.
bool isCover(const UiQuad& q) {
  return q.owner && q.texture != UiTexture::FontAtlas && q.color.a >= 0.5f && !isButton(*q.owner);
}

// The faults of one frame's draw list, as the player sees it: labels and
// buttons under a later cover are left out.
std::vector<std::string> faultsOf(const UiDrawList& list) {
  std::vector<std::size_t> backdrops;
  for (std::size_t i = 0; i < list.quads.size(); ++i)
    if (isCover(list.quads[i])) backdrops.push_back(i);
  auto covered = [&](std::size_t i) {
    return std::any_of(backdrops.begin(), backdrops.end(), [&](std::size_t b) {
      return b > i && overlap(list.quads[i].rect, list.quads[b].rect);
    });
  };
  std::map<const SceneObject*, ScreenRect> labels, buttons;
  std::vector<const SceneObject*> order;  // labels in drawing order, for a stable message
  for (std::size_t i = 0; i < list.quads.size(); ++i) {
    const UiQuad& q = list.quads[i];
    if (!q.owner || q.color.a <= 0.02f || covered(i)) continue;
    if (q.texture == UiTexture::FontAtlas) {
      auto [it, fresh] = labels.try_emplace(q.owner, q.rect);
      if (fresh) {
        order.push_back(q.owner);
      } else {
        ScreenRect& r = it->second;
        r = {std::min(r.left, q.rect.left), std::min(r.bottom, q.rect.bottom),
             std::max(r.right, q.rect.right), std::max(r.top, q.rect.top)};
      }
    } else if (isButton(*q.owner)) {
      buttons.try_emplace(q.owner, q.rect);
    }
  }
  std::vector<std::string> faults;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const SceneObject& a = *order[i];
    for (std::size_t j = i + 1; j < order.size(); ++j)
      if (overlap(labels[&a], labels[order[j]]))
        faults.push_back("label " + a.path() + " overlaps label " + order[j]->path());
    for (const auto& [b, rect] : buttons)
      if (!within(a, *b) && overlap(labels[&a], rect))
        faults.push_back("label " + a.path() + " lies on button " + b->path());
  }
  return faults;
}

// Opens each panel (every group of switches) on its own, with the groups
// it sits in, and collects what crowds.
std::vector<std::string> sceneFaults(Engine& engine) {
  std::vector<GroupSwitches*> groups;
  engine.scene().forEach([&](SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    if (GroupSwitches* g = o.find<GroupSwitches>()) groups.push_back(g);
  });
  std::vector<float> kept;
  for (const GroupSwitches* g : groups) kept.push_back(g->alpha());
  std::vector<std::string> faults;
  std::set<std::string> seen;
  UiDrawList list;
  for (const GroupSwitches* open : groups) {
    for (GroupSwitches* g : groups) g->setAlpha(within(open->object(), g->object()) ? 1 : 0);
    buildUiDrawList(engine, kW, kH, font(), list);
    for (std::string& f : faultsOf(list))
      if (seen.insert(f).second) faults.push_back(open->object().path() + ": " + f);
  }
  for (std::size_t i = 0; i < groups.size(); ++i) groups[i]->setAlpha(kept[i]);
  return faults;
}

void expectClear(const std::string& scene, const std::string& moment,
                 const std::vector<std::string>& faults) {
  std::string all;
  for (const std::string& f : faults) all += "\n  " + f;
  EXPECT_TRUE(all.empty()) << scene << moment << ":" << all;
}

class ShippedScenes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<SceneError> errors;
    ASSERT_TRUE(loadProject(PROWL_CONTENT_DIR "/project.yaml", project_, errors));
  }
  // Starts `scene`, lets its first panel open, and lists what crowds.
  static std::vector<std::string> faultsIn(const std::string& scene) {
    app::RuntimeOptions options;
    options.navMeshCache = cache_;
    app::GameRuntime rt(project_, options);
    Log::setEcho(false);
    std::vector<SceneError> errors;
    EXPECT_TRUE(rt.start(scene, errors)) << scene;
    for (const SceneError& e : errors) ADD_FAILURE() << e.text();
    for (int i = 0; i < 20; ++i) rt.engine().frame(1.0 / 20);
    return sceneFaults(rt.engine());
  }
  static inline ProjectSettings project_;
  static inline const std::string cache_ =
      (std::filesystem::temp_directory_path() / ("prowl-layout-" + std::to_string(::getpid()))).string();
  static void TearDownTestSuite() { std::filesystem::remove_all(cache_); }
};

TEST_F(ShippedScenes, NoLabelRunsIntoAnotherOrOntoAButtonNotItsOwnInAnyPanel) {
  std::vector<std::string> scenes;
  for (const SceneEntry& e : project_.buildOrder) scenes.push_back(e.name);
  ASSERT_GT(scenes.size(), 40u);
  for (const std::string& scene : scenes) {
    SCOPED_TRACE(scene);
    expectClear(scene, "", faultsIn(scene));
  }
}

// The moments where the game itself opens panels over others, reached by
// the clicks a player makes.
TEST_F(ShippedScenes, NothingCrowdsWhereTheGameOpensAPanelOverAnother) {
  const struct {
    const char* scene;
    std::vector<const char*> clicks;  // each followed by a second for the panels to fade
  } flows[] = {
      {"Menu", {"Canvas/MainPanel/Start", "Canvas/LevelSelect/Mission1"}},
      {"Level01", {"Canvas/GamePlay/GameplayPanel/Pause", "Canvas/PausePanel/Settings"}},
  };
  for (const auto& f : flows) {
    SCOPED_TRACE(f.scene);
    app::RuntimeOptions options;
    options.navMeshCache = cache_;
    app::GameRuntime rt(project_, options);
    Log::setEcho(false);
    std::vector<SceneError> errors;
    ASSERT_TRUE(rt.start(f.scene, errors));
    Engine& engine = rt.engine();
    for (int i = 0; i < 40; ++i) engine.frame(1.0 / 20);
    UiDrawList list;
    for (const char* path : f.clicks) {
      SCOPED_TRACE(path);
      SceneObject* o = engine.scene().findPath(path);
      ASSERT_NE(o, nullptr);
      ASSERT_NE(o->find<Button>(), nullptr);
      EXPECT_TRUE(o->find<Button>()->click()) << o->find<Button>()->refusal();
      for (int i = 0; i < 40; ++i) engine.frame(1.0 / 20);
      buildUiDrawList(engine, kW, kH, font(), list);
      expectClear(f.scene, std::string(" after ") + path, faultsOf(list));
    }
  }
  // What the HUD shows only at times, all at once: the drink button at the
  // water, the stop-drinking button and the objective's banner.
  {
    app::RuntimeOptions options;
    options.navMeshCache = cache_;
    app::GameRuntime rt(project_, options);
    std::vector<SceneError> errors;
    ASSERT_TRUE(rt.start("Level32", errors));  // the tallest objective card
    for (int i = 0; i < 20; ++i) rt.engine().frame(1.0 / 20);
    for (const char* path :
         {"Player/HUD/Buttons/Drink", "Player/HUD/EndDrink", "Canvas/GamePlay/GameplayPanel/Banner"})
      test::objectAt(rt.engine(), path).setActive(true);
    UiDrawList list;
    buildUiDrawList(rt.engine(), kW, kH, font(), list);
    for (const char* path : {"Player/HUD/Buttons/Drink/Word", "Player/HUD/EndDrink/Label"}) {
      const SceneObject& o = test::objectAt(rt.engine(), path);
      EXPECT_TRUE(
          std::any_of(list.quads.begin(), list.quads.end(), [&](const UiQuad& q) { return q.owner == &o; }))
          << path << " is not drawn";
    }
    expectClear("Level32", " with every HUD piece shown", faultsOf(list));
  }
  // The level-cleared panel with its banner, over the HUD.
  app::RuntimeOptions options;
  options.navMeshCache = cache_;
  app::GameRuntime rt(project_, options);
  std::vector<SceneError> errors;
  ASSERT_TRUE(rt.start("Level01", errors));
  for (int i = 0; i < 20; ++i) rt.engine().frame(1.0 / 20);
  flowState(rt.engine()).levelCleared = true;
  for (int i = 0; i < 60; ++i) rt.engine().frame(1.0 / 20);
  ASSERT_GT(GroupSwitches::alphaAt(test::objectAt(rt.engine(), "Canvas/LevelClearedPanel")), 0.99f);
  UiDrawList list;
  buildUiDrawList(rt.engine(), kW, kH, font(), list);
  expectClear("Level01", " when cleared", faultsOf(list));
}

TEST(LayoutCheck, FindsLabelsThatRunTogetherAndLabelsOnAnotherButtonButNotALabelOnItsOwn) {
  Engine engine;
  registerUiClasses();
  Log::setEcho(false);
  std::vector<SceneError> errors;
  auto scene = loadSceneFile(PROWL_TEST_FIXTURES "/ui/crowded.yaml", "Crowded", -1, {}, errors);
  for (const SceneError& e : errors) ADD_FAILURE() << e.text();
  ASSERT_TRUE(scene);
  engine.activate(std::move(scene));
  engine.frame(0.02);
  const std::vector<std::string> faults = sceneFaults(engine);
  std::string all;
  for (const std::string& f : faults) all += "\n  " + f;
  // The card's two captions collide; the stray note lies on the Ok button;
  // Ok's own label and the well-spaced Cancel are fine; the hidden panel's
  // label is checked when that panel is opened, and collides with nothing.
  EXPECT_EQ(faults.size(), 2u) << all;
  EXPECT_NE(all.find("label Canvas/Card/Title overlaps label Canvas/Card/Subtitle"), std::string::npos)
      << all;
  EXPECT_NE(all.find("label Canvas/Card/Note lies on button Canvas/Card/Ok"), std::string::npos) << all;
  EXPECT_EQ(all.find("Cancel"), std::string::npos) << all;
  EXPECT_EQ(all.find("Hidden"), std::string::npos) << all;
}

}  // namespace
}  // namespace prowl
