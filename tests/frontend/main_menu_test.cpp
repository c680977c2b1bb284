// The main menu scene (content/scenes/Menu.yaml) driven through its buttons:
// level select and unlocks, the play button's mission load, the sound switch,
// the information cards and the small buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "frontend/frontend_rig.h"
#include "game/frontend/front_end_loads.h"
#include "game/frontend/main_menu.h"
#include "platform/input/script.h"
#include "platform/services/advert_service.h"
#include "support/drawn_ui.h"

namespace prowl::frontend_test {
namespace {

std::string mission(int n) { return "Canvas/LevelSelect/Mission" + std::to_string(n); }

// The menu with its title panel open and the level select reached by "Hunt".
void openLevelSelect(FrontEnd& game) {
  game.run(kFade);
  game.click("Canvas/MainPanel/Start");
  game.run(kFade);
  // A failed ASSERT returns from this helper only; the calling test still goes on to its next
  // line.
  ASSERT_EQ(game.alpha("Canvas/LevelSelect"), 1);
}

TEST(MainMenu, UnlockLevelDecidesWhichMissionsOpenTheAcceptPanel) {
  struct Case {
    int stored;
    int kept;  // "levelscleared" once the menu has started
  };
  // Values below 1 are raised to 1 when the menu starts, and larger ones stay as stored. With 7,
  // missions 1 to 7 open the accept panel and 8 to 40 the lock panel; 41 leaves none of the forty
  // locked.
  const Case cases[] = {{0, 1}, {-3, 1}, {1, 1}, {7, 7}, {41, 41}};
  for (const Case& c : cases) {
    SCOPED_TRACE("levelscleared " + std::to_string(c.stored));
    // The 17 is there to be overwritten: the menu puts the selection back to 1 as it starts,
    // whatever an earlier session left.
    FrontEnd game("Menu", {{"levelscleared", c.stored}, {"MissionSelected", 17}});
    openLevelSelect(game);
    EXPECT_EQ(game.prefs().get("levelscleared"), c.kept);
    EXPECT_EQ(game.prefs().get("MissionSelected"), 1);
    for (int n = 1; n <= 40; ++n) {
      SCOPED_TRACE("mission " + std::to_string(n));
      game.click(mission(n));
      const bool unlocked = n <= c.kept;
      // No frame runs between the press and these checks, so the panels' open state must change
      // within the click itself; only their alpha needs the fade.
      EXPECT_EQ(game.isOpen("Canvas/AcceptPanel"), unlocked);
      EXPECT_EQ(game.isOpen("Canvas/LockPanel"), !unlocked);
      // The selection is stored for a locked mission too, so the number alone does not prove that
      // the mission may be played.
      EXPECT_EQ(game.prefs().get("MissionSelected"), n);
    }
  }
}

TEST(MainMenu, EachLevelButtonNameSelectsItsMissionAndTheFirstIsNeverLocked) {
  FrontEnd game("Menu");
  game.run(0.1);  // past the menu's own start, which raises the progress to 1
  // With 0 stored, a plain comparison of number against progress would lock mission 1 as well (1
  // <= 0 is false). The loop below expects it to open all the same.
  game.prefs().set("levelscleared", 0);
  MainMenu& menu = game.on<MainMenu>("MenuManager");
  for (int n = 1; n <= 40; ++n) {
    SCOPED_TRACE("mission " + std::to_string(n));
    ASSERT_TRUE(game.engine().callMethod(menu, "level_" + std::to_string(n) + "_selected"));
    EXPECT_EQ(game.prefs().get("MissionSelected"), n);
    EXPECT_EQ(game.isOpen("Canvas/AcceptPanel"), n == 1);
    EXPECT_EQ(game.isOpen("Canvas/LockPanel"), n != 1);
  }
  // The class is registered under this spelling, which the run script further down uses too.
  // Changing it means changing both.
  const ComponentClass* cls = ClassRegistry::byName("MenuManger");
  ASSERT_NE(cls, nullptr);
  // The numbers just outside 1 to 40, and a name without a number, must not resolve to a method.
  // The lookup is enough, so nothing is called.
  for (const char* name : {"level_0_selected", "level_41_selected", "selectLevel"})
    EXPECT_EQ(cls->method(name), nullptr) << name << " is no button's name";
}

TEST(MainMenu, PlayShowsTheLoadingPanelAndLoadsTheMissionThreeSecondsLater) {
  struct Case {
    const char* name;
    int button;                 // the mission pressed in the level select
    std::optional<int> stored;  // "MissionSelected" written by hand after the press
    const char* loads;          // the scene that takes over, or null
  };
  // Level buttons store only 1 to 40, so 0 and 41 have to be written by hand after a press on
  // mission 1 has opened the accept panel.
  const Case cases[] = {
      {"mission 12", 12, {}, "Level12"},
      {"mission 40", 40, {}, "Level40"},
      {"mission 0", 1, 0, nullptr},
      {"mission 41", 1, 41, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrontEnd game("Menu", {{"levelscleared", 41}});
    // As a frozen level would leave it: the menu must bring time back for
    // its three seconds to pass.
    game.engine().clock().setScale(0.00001f);
    openLevelSelect(game);
    game.click(mission(c.button));
    game.run(kFade);
    // Written between the level press and Play, so the case shows that the load goes by the stored
    // number: mission 1 was pressed, yet with 0 stored nothing loads.
    if (c.stored) game.prefs().set("MissionSelected", *c.stored);

    game.click("Canvas/AcceptPanel/Play");
    EXPECT_TRUE(game.isOpen("Canvas/LoadingPanel"));
    game.run(kFade);
    EXPECT_EQ(game.alpha("Canvas/LoadingPanel"), 1);
    EXPECT_EQ(game.text("Canvas/LoadingPanel/Percent"), "0%");
    // The fade's 0.5 s have already passed since Play, so this ends at 2.9 s, just before the load
    // is due. The 0.2 s run below ends at 3.1 s, just after it.
    game.run(2.9 - kFade);
    EXPECT_EQ(frontEndLoads(game.engine()).missionLoad, nullptr);
    EXPECT_FALSE(game.engine().loading());

    game.run(0.2);
    if (!c.loads) {
      EXPECT_EQ(frontEndLoads(game.engine()).missionLoad, nullptr);
      EXPECT_FALSE(game.engine().loading());
      EXPECT_EQ(game.sceneName(), "Menu");
      continue;
    }
    ASSERT_NE(frontEndLoads(game.engine()).missionLoad, nullptr);
    // Missions follow the splash (0) and the menu (1) in the build order, so mission 12 has index
    // 13 and mission 40 has index 41.
    EXPECT_EQ(frontEndLoads(game.engine()).missionLoad->buildIndex(), c.button + 1);
    EXPECT_EQ(frontEndLoads(game.engine()).missionLoad->sceneName(), c.loads);
    EXPECT_TRUE(game.runUntilScene(c.loads, 2));
    // The handle can still be read after the menu's scene has given way to the level, and by then
    // it must report a finished load.
    EXPECT_EQ(frontEndLoads(game.engine()).missionLoad->progress(), 1);
  }
}

// The play button's own call, made by name while a locked mission is
// selected (its button stored it before opening the lock panel): the load
// runs as for any mission, and the menu says nothing of it. The lock panel
// the button opened is the guard a player meets.
TEST(MainMenu, ThePlayCallLoadsTheSelectedMissionLockedOrNot) {
  struct Case {
    int cleared;  // "levelscleared"
    int mission;  // the level button pressed
    const char* loads;
  };
  const Case cases[] = {{1, 40, "Level40"}, {39, 40, "Level40"}, {40, 40, "Level40"}, {1, 2, "Level02"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mission " + std::to_string(c.mission) + ", levelscleared " + std::to_string(c.cleared));
    FrontEnd game("Menu", {{"levelscleared", c.cleared}});
    openLevelSelect(game);
    game.click(mission(c.mission));
    const bool locked = c.cleared < c.mission;
    ASSERT_EQ(game.isOpen("Canvas/LockPanel"), locked);
    ASSERT_EQ(game.isOpen("Canvas/AcceptPanel"), !locked);
    Log::clear();

    ASSERT_TRUE(game.engine().callMethod(game.on<MainMenu>("MenuManager"), "Load_Level1"));
    EXPECT_TRUE(game.isOpen("Canvas/LoadingPanel"));
    EXPECT_EQ(game.isOpen("Canvas/LockPanel"), locked) << "the call leaves the panels as it found them";
    game.run(2.9);
    EXPECT_EQ(frontEndLoads(game.engine()).missionLoad, nullptr);
    game.run(0.2);
    ASSERT_NE(frontEndLoads(game.engine()).missionLoad, nullptr);
    EXPECT_EQ(frontEndLoads(game.engine()).missionLoad->buildIndex(), c.mission + 1);
    EXPECT_EQ(game.prefs().get("levelscleared"), c.cleared) << "loading unlocks nothing";
    for (const LogLine& l : Log::lines()) ADD_FAILURE() << "the menu logged \"" << l.text << "\"";
    EXPECT_TRUE(game.runUntilScene(c.loads, 2));
  }
}

TEST(MainMenu, SoundButtonSwapsTheStoredSwitchAndTheFrameAppliesIt) {
  struct Case {
    const char* name;
    std::optional<int> stored;
    int afterPress;
  };
  // A missing value acts like 0, sound on, so the first press stores 1. The button swaps only 0
  // and 1; a 5 stays 5.
  const Case cases[] = {
      {"absent", {}, 1},
      {"on", 0, 1},
      {"off", 1, 0},
      {"odd value", 5, 5},
  };
  const Color sceneIcon{1, 1, 1, 0.5f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrontEnd game("Menu");
    if (c.stored) game.prefs().set("vol", *c.stored);
    // Neither 0 nor 1, the two volumes the switch can set, so the odd case can tell an untouched
    // volume from one that was written.
    game.engine().listener().setMasterVolume(0.3f);
    game.run(kFade);
    game.click("Canvas/MainPanel/Sound");
    EXPECT_EQ(game.prefs().get("vol"), c.afterPress);
    // The press is checked in the store first; the icon and the volume are read only after a
    // further frame has applied it.
    game.frame();

    const Color icon = game.on<Image>("Canvas/MainPanel/Sound/Icon").color;
    const float volume = game.engine().listener().masterVolume();
    switch (c.afterPress) {
      case 0:
        EXPECT_EQ(icon, (Color{1, 1, 1, 1}));
        EXPECT_EQ(volume, 1);
        break;
      case 1:
        EXPECT_EQ(icon, (Color{1, 1, 1, 0.5f}));
        EXPECT_EQ(volume, 0);
        break;
      // A stored value that is neither 0 nor 1 leaves both the icon and the volume as they were,
      // through the frames before the press too.
      default:
        EXPECT_EQ(icon, sceneIcon);
        EXPECT_FLOAT_EQ(volume, 0.3f);
    }
  }
}

TEST(MainMenu, CardButtonsLogAtOnceAndShowOrHideTheirCardOneSecondLater) {
  struct Case {
    int n;
    const char* showButton;
  };
  const Case cases[] = {{1, "HowToHunt"}, {2, "Survival"}, {3, "Credits"}};
  for (const Case& c : cases) {
    const std::string digit = std::to_string(c.n);
    const std::string card = "Canvas/Panel" + digit;
    SCOPED_TRACE(card);
    FrontEnd game("Menu");
    game.run(kFade);

    game.click(std::string("Canvas/MainPanel/") + c.showButton);
    EXPECT_TRUE(Log::contains("Showing Panel " + digit));
    // The two runs bracket the one-second delay: the card is still inactive at 0.9 s and must be
    // fully shown by 1.1 s. Closing is timed the same way.
    game.run(0.9);
    EXPECT_FALSE(game.at(card).activeSelf());
    game.run(0.2);
    // This reference is used again after the card is hidden. That works because hiding deactivates
    // the object and does not destroy it.
    const GroupSwitches& group = game.on<GroupSwitches>(card);
    EXPECT_TRUE(game.at(card).activeSelf());
    EXPECT_EQ(group.alpha(), 1);
    EXPECT_TRUE(group.interactable());
    EXPECT_TRUE(group.blocksInput());

    game.click(card + "/Close");
    EXPECT_TRUE(Log::contains("Hiding Panel " + digit));
    game.run(0.9);
    EXPECT_TRUE(game.at(card).activeSelf());
    EXPECT_EQ(group.alpha(), 1);
    game.run(0.2);
    EXPECT_FALSE(game.at(card).activeSelf());
    EXPECT_EQ(group.alpha(), 0);
    EXPECT_FALSE(group.interactable());
    EXPECT_FALSE(group.blocksInput());
  }
}

// Showothermenu and othermenuopen have no button in the menu, so they are
// called the way a run script calls them.
TEST(MainMenu, PanelSwitchingKeepsOrDropsTheCurrentPanel) {
  FrontEnd game("Menu");
  std::vector<ScriptError> errors;
  ScriptPlayer script(parseScript(R"(
    0.1 call MenuManager MenuManger.Showothermenu @Canvas/LevelSelect
    0.2 call MenuManager MenuManger.ShowMenu @Canvas/AcceptPanel
    0.3 call MenuManager MenuManger.OtherMenu @Canvas/AcceptPanel
    0.4 call MenuManager MenuManger.OtherMenu @Canvas/AcceptPanel
    0.5 call MenuManager MenuManger.ShowMenu @Canvas/LockPanel
    0.6 call MenuManager MenuManger.othermenuopen @Canvas/LoadingPanel
  )",
                                  "switching.run", errors));
  ASSERT_TRUE(errors.empty()) << errors[0].text();
  struct Step {
    double at;
    bool main, levels, accept, lock, loading;
    const char* current;
  };
  // The state after each line: the title panel, opened at start, stays open
  // under Showothermenu, and the second ShowMenu closes the already closed
  // accept panel because OtherMenu left it current.
  const Step steps[] = {
      {0.1, true, true, false, false, false, "Canvas/LevelSelect"},
      {0.2, true, false, true, false, false, "Canvas/AcceptPanel"},
      {0.3, true, false, false, false, false, "Canvas/AcceptPanel"},
      {0.4, true, false, false, false, false, "Canvas/AcceptPanel"},
      {0.5, true, false, false, true, false, "Canvas/LockPanel"},
      {0.6, true, false, false, true, true, "Canvas/LockPanel"},
  };
  // Counts on across the steps, so script time never restarts: the first step runs frames 0 to 6,
  // the second 7 to 12.
  std::uint64_t frame = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    // The small margin keeps the frame that falls on the step's time inside the loop even if the
    // division rounds up. Without that frame the script line due then might not have run before
    // the checks.
    while (static_cast<double>(frame) / 60 <= s.at + 1e-9) {
      script.apply(game.engine(), static_cast<double>(frame) / 60);
      game.frame();
      ++frame;
    }
    EXPECT_EQ(game.isOpen("Canvas/MainPanel"), s.main);
    EXPECT_EQ(game.isOpen("Canvas/LevelSelect"), s.levels);
    EXPECT_EQ(game.isOpen("Canvas/AcceptPanel"), s.accept);
    EXPECT_EQ(game.isOpen("Canvas/LockPanel"), s.lock);
    EXPECT_EQ(game.isOpen("Canvas/LoadingPanel"), s.loading);
    const Menu* current = game.on<MainMenu>("MenuManager").currentMenu.tryGet();
    // Compares the component's address, not its state: after 0.4 the accept panel is closed but
    // still current, and after 0.6 the loading panel is open without having become current.
    EXPECT_EQ(current, &game.on<Menu>(s.current));
  }
  EXPECT_EQ(errorLines(), 0u);
}

TEST(MainMenu, SmallButtonsReachTheAdvertTheQuitAndTheLinks) {
  struct Case {
    const char* button;
    bool advert, quit, refusedLink;
  };
  // The three links have no address, so they take no presses at all
  // (MainMenu.LinksWithoutAnAddressShowAsNotTakingPresses).
  const Case cases[] = {
      {"Advert", true, false, false},
      {"Quit", false, true, false},
      {"Help", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    FrontEnd game("Menu");
    // A player past mission 1: a newcomer's gift shows no advert.
    game.engine().prefs().set("levelscleared", 2);
    game.run(kFade);
    if (c.advert) {
      // The first advert is ready three minutes in, as each later one is
      // three minutes after the last: a gift asked for sooner shows nothing.
      game.click("Canvas/MainPanel/Advert");
      game.frame();
      EXPECT_EQ(game.runtime().adverts().shownCount(), 0) << "ready at once";
      for (int i = 0; i < 360; ++i) game.engine().frame(0.5);
    }
    Log::clear();
    game.click(std::string("Canvas/MainPanel/") + c.button);
    game.frame();
    EXPECT_EQ(game.runtime().adverts().shownCount(), c.advert ? 1 : 0);
    EXPECT_EQ(game.engine().quitRequested(), c.quit);
    EXPECT_EQ(Log::mentions("not opening \"\""), c.refusedLink);
    EXPECT_EQ(game.sceneName(), "Menu");
  }
}

}  // namespace
}  // namespace prowl::frontend_test

namespace prowl::frontend_test {
namespace {

TEST(MainMenu, LinksWithoutAnAddressShowAsNotTakingPresses) {
  FrontEnd game("Menu");
  game.run(kFade);
  test::DrawnUi ui;
  ui.build(game.engine());
  // The face and the words of a button, as drawn: the image's red and the
  // most opaque glyph in its rectangle.
  const auto look = [&](const char* name) {
    const std::string path = std::string("Canvas/MainPanel/") + name;
    const SceneObject* button = &game.at(path);
    float face = -1, words = 0;
    for (const UiQuad& q : ui.list().quads)
      if (q.owner == button && q.texture != UiTexture::FontAtlas) face = q.color.r;
    const ScreenRect r = test::DrawnUi::rectOf(game.engine(), path);
    for (const UiQuad& q : ui.list().quads)
      if (q.texture == UiTexture::FontAtlas &&
          r.contains((q.rect.left + q.rect.right) / 2, (q.rect.bottom + q.rect.top) / 2))
        words = std::max(words, q.color.a);
    return std::pair{face, words};
  };
  const auto [quitFace, quitWords] = look("Quit");
  ASSERT_GT(quitFace, 0);
  EXPECT_GT(quitWords, 0.9f);
  for (const char* link : {"MoreApps", "Twitter", "Facebook"}) {
    SCOPED_TRACE(link);
    const auto [face, words] = look(link);
    EXPECT_GT(face, 0) << "still drawn";
    EXPECT_LT(face, quitFace * 0.7f) << "its face is dimmed";
    EXPECT_GT(words, 0.2f);
    EXPECT_LT(words, 0.7f) << "its words fade";
    Log::clear();
    EXPECT_FALSE(game.on<Button>(std::string("Canvas/MainPanel/") + link).click());
    EXPECT_FALSE(Log::mentions("opening")) << "nothing is opened";
  }
}

}  // namespace
}  // namespace prowl::frontend_test

namespace prowl::frontend_test {
namespace {

// The "How to hunt" card teaches the hunt that wins: prey notices the
// predator at 20 m however it comes, so run at it as it bolts and strike
// when the ring turns gold, about 3 m out; each line fits the card.
TEST(MainMenu, TheHowToHuntCardTeachesTheRunTheRingAndTheReach) {
  FrontEnd game("Menu");
  game.run(kFade);
  game.click("Canvas/MainPanel/HowToHunt");
  game.run(1.2);
  const std::string path = "Canvas/Panel1/Text";
  const auto& label = game.on<TextLabel>(path);
  for (const char* words : {"20 m", "Run at it", "gold ring", "3 m"}) {
    SCOPED_TRACE(words);
    EXPECT_NE(label.text.find(words), std::string::npos) << label.text;
  }
  EXPECT_EQ(label.text.find("Creep close"), std::string::npos) << "creeping does not keep prey unaware";
  test::DrawnUi ui;
  ui.build(game.engine());
  const ScreenRect r = test::DrawnUi::rectOf(game.engine(), path);
  std::size_t from = 0;
  while (from <= label.text.size()) {
    const std::size_t end = std::min(label.text.find('\n', from), label.text.size());
    const std::string line = label.text.substr(from, end - from);
    EXPECT_LE(ui.font().measure(line, label.size), r.width()) << line;
    from = end + 1;
  }
  EXPECT_GT(ui.glyphsIn(r), 150) << "the card's words are drawn";
}

}  // namespace
}  // namespace prowl::frontend_test
