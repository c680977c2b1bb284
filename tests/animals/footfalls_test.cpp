// A wild animal's steps keep time with its legs: none while it stands, two
// in every gait cycle while it moves, quiet, and none beyond earshot of the
// predator.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "animals/hunt_rig.h"
#include "game/animals/footfalls.h"
#include "platform/anim/rig.h"
#include "platform/audio/audio_source.h"

namespace prowl::animals_test {
namespace {

constexpr const char* kStag = "Trail/Stag";
constexpr const char* kStep = "sounds/animal_footstep.wav";

struct Heard {
  int steps = 0;
  float quietest = 1e9f, loudest = 0;
  double cycles = 0;  // gait cycles the legs went through meanwhile
};

// Listens to the stag's source for `frames`, calling `each` before every frame.
template <class Each>
Heard listen(Hunt& h, int frames, Each each) {
  const AudioSource& source = h.get<AudioSource>(kStag);
  const Rig& rig = h.get<Rig>(kStag);
  const double phase = rig.gaitPhase();
  std::map<double, float> starts;  // a step's start and volume, however many frames it lasts
  const double since = h.engine().clock().unscaledSinceStart();
  for (int i = 0; i < frames; ++i) {
    each();
    h.frames(1);
    for (const Voice& v : source.voices())
      if (v.clip && !v.own && v.clip->file == kStep && v.start > since) starts[v.start] = v.volume;
  }
  Heard heard;
  heard.steps = static_cast<int>(starts.size());
  for (const auto& [start, volume] : starts) {
    heard.quietest = std::min(heard.quietest, volume);
    heard.loudest = std::max(heard.loudest, volume);
  }
  heard.cycles = std::fabs(rig.gaitPhase() - phase);
  return heard;
}

TEST(Footfalls, StepsKeepTimeWithTheLegsAndStopBeyondEarshot) {
  Hunt h("Pasture");
  const Footfalls& feet = h.get<Footfalls>(kStag);
  const AudioSource& source = h.get<AudioSource>(kStag);
  h.standOff(kStag, 25);  // near enough to hear, too far to alert it
  const Heard grazing = listen(h, 100, [] {});
  EXPECT_EQ(grazing.steps, 0) << "a standing animal treads nothing";

  // Alerted, it flees; the predator keeps 12 m behind it, well within earshot.
  const Heard fleeing = listen(h, 100, [&] { h.standOff(kStag, 12); });
  ASSERT_GT(fleeing.cycles, 2) << "the stag did not run";
  // Steps follow the legs a frame late, so each end of the window may lose or gain one.
  EXPECT_NEAR(fleeing.steps, 2 * fleeing.cycles, 1.5) << "two steps in every cycle of its legs";
  EXPECT_GE(fleeing.quietest, feet.walkVolume * source.volume);
  EXPECT_LE(fleeing.loudest, feet.runVolume * source.volume + 1e-6f) << "steps stay quiet";
  EXPECT_GT(fleeing.loudest, feet.walkVolume * source.volume) << "a run treads louder than a walk";

  // The predator far off: the legs go on, the steps are not started.
  const Heard far = listen(h, 100, [&] { h.placePlayer({0, 0.4f, -95}); });
  ASSERT_GT(far.cycles, 1) << "the stag stopped";
  EXPECT_EQ(far.steps, 0) << "beyond earshot";
}

}  // namespace
}  // namespace prowl::animals_test
