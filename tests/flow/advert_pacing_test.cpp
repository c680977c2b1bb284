// The game's house advert over twenty minutes of a player who pauses often:
// at least three minutes pass between two adverts, so most pauses open
// straight onto the pause menu.
#include <gtest/gtest.h>

#include <vector>

#include "flow/flow_rig.h"

namespace prowl::flow_test {
namespace {

TEST(AdvertPacing, TwentyMinutesOfPausesMeetAnAdvertAtMostOnceInThreeMinutes) {
  // The game's own advert settings, as play and run start it.
  app::GameRuntime rt(project(), app::RuntimeOptions{});
  Log::setEcho(false);
  // A player past mission 1: a newcomer meets none at all (AdvertRules).
  rt.engine().prefs().set("levelscleared", 2);
  std::vector<SceneError> errors;
  ASSERT_TRUE(rt.start("Pauses", errors));
  Engine& e = rt.engine();
  AdvertService& adverts = rt.adverts();
  const auto button = [&](const char* path) -> Button& { return test::componentAt<Button>(e, path); };

  constexpr double kStep = 0.1;     // seconds of the player's time per frame
  constexpr double kRun = 20 * 60;  // twenty minutes
  constexpr double kBetween = 40;   // playing between two pauses
  constexpr double kPausedFor = 6;  // looking at the pause menu
  std::vector<double> shownAt;
  int pauses = 0;
  double nextPause = 20, resumeAt = -1;
  int shown = 0;
  for (double t = 0; t < kRun; t += kStep) {
    e.frame(kStep);
    const double now = e.clock().unscaledSinceStart();
    if (adverts.shownCount() > shown) {
      shown = adverts.shownCount();
      shownAt.push_back(now);
    }
    if (resumeAt < 0 && now >= nextPause) {
      ASSERT_TRUE(button("Canvas/GamePlay/GameplayPanel/Pause").click());
      ++pauses;
      resumeAt = now + kPausedFor;
    } else if (resumeAt >= 0 && now >= resumeAt) {
      // The player closes an advert that still shows, then resumes.
      if (adverts.showing()) {
        ASSERT_TRUE(button("HouseAdvert/Close").click());
      }
      e.frame(kStep);
      ASSERT_TRUE(button("Canvas/PausePanel/Resume").click());
      resumeAt = -1;
      nextPause = now + kBetween;
    }
  }
  EXPECT_GE(pauses, 25);
  ASSERT_GE(shownAt.size(), 2u) << "the game shows its advert at some pauses";
  EXPECT_GE(shownAt[0], 180 - 1e-6) << "the first advert waits as the later ones do";
  for (std::size_t i = 1; i < shownAt.size(); ++i)
    EXPECT_GE(shownAt[i] - shownAt[i - 1], 180 - 1e-6) << "adverts " << i << " and " << i + 1;
  EXPECT_LE(shownAt.size(), 7u);
  EXPECT_LT(static_cast<int>(shownAt.size()), pauses / 3) << "most pauses open straight onto the pause menu";
}

}  // namespace
}  // namespace prowl::flow_test
