// The briefing on the accept panel, following the missions the player picks.
#include <gtest/gtest.h>

#include <string>

#include "frontend/frontend_rig.h"

namespace prowl::frontend_test {
namespace {

TEST(MissionBriefing, ShowsMissionsOneToTwelveAndKeepsItsTextForTheRest) {
  FrontEnd game("Menu", {{"levelscleared", 41}});
  const char* briefing = "Canvas/AcceptPanel/Briefing";
  // The menu selects mission 1 as it starts.
  game.run(kFade);
  EXPECT_EQ(game.text(briefing), "Mission one Objective");
  game.click("Canvas/MainPanel/Start");
  game.run(kFade);

  struct Case {
    int mission;  // 0 is written by hand: no button selects it
    const char* shown;
  };
  const Case cases[] = {
      {3, "Mission three Objective"}, {13, "Mission three Objective"},  {1, "Mission one Objective"},
      {2, "Mission two Objective"},   {4, "Mission four Objective"},    {5, "Mission five Objective"},
      {40, "Mission five Objective"}, {6, "Mission six Objective"},     {7, "Mission seven Objective"},
      {8, "Mission eight Objective"}, {9, "Mission nine Objective"},    {10, "Mission ten Objective"},
      {0, "Mission ten Objective"},   {11, "Mission eleven Objective"}, {12, "Mission twelve Objective"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mission);
    if (c.mission == 0)
      game.prefs().set("MissionSelected", 0);
    else
      game.click("Canvas/LevelSelect/Mission" + std::to_string(c.mission));
    game.frame();
    EXPECT_EQ(game.text(briefing), c.shown);
  }
}

}  // namespace
}  // namespace prowl::frontend_test
