// What a strike and a bite feel like on the strike ground: how far a strike
// reaches, and what the player sees and hears when it lands, when it misses
// and when a crocodile bites; and that every species is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "animals/hunt_rig.h"
#include "game/player/strike_feedback.h"
#include "platform/audio/audio_source.h"
#include "platform/render/follow_camera.h"
#include "platform/render/material.h"
#include "platform/ui/group_switches.h"

namespace prowl::animals_test {
namespace {

// The one-shots a source began after `since` (unscaled seconds) and still
// plays, by file.
std::set<std::string> heardFrom(const AudioSource& s, double since) {
  std::set<std::string> files;
  for (const Voice& v : s.voices())
    if (v.clip && !v.own && v.start > since) files.insert(v.clip->file);
  return files;
}

// Everything the sources of `paths` begin to play over the next frames: a
// one-shot is dropped once it ends, so each frame is listened to.
std::map<std::string, std::set<std::string>> listen(Hunt& h, const std::vector<std::string>& paths,
                                                    int frames) {
  std::map<std::string, std::set<std::string>> heard;
  const double since = h.engine().clock().unscaledSinceStart();
  for (int i = 0; i < frames; ++i) {
    h.frames(1);
    for (const std::string& p : paths) heard[p].merge(heardFrom(h.get<AudioSource>(p), since));
  }
  return heard;
}

struct Reach {
  const char* button;
  float bodyLengths;  // from the predator's muzzle to the middle of the stag
  bool dies;
};

void PrintTo(const Reach& r, std::ostream* os) { *os << r.button << " at " << r.bodyLengths; }

class StrikeReach : public ::testing::TestWithParam<Reach> {};

// A stag standing broadside a body length ahead of the muzzle falls to
// either strike, with everything a hit shows at once; three body lengths
// away it stands, and the swing sounds like the miss it is.
TEST_P(StrikeReach, LandsWithinABodyLength) {
  const Reach& r = GetParam();
  Hunt h("Strike");
  const auto& body = h.get<CapsuleCollider>("Player");
  const float length = body.height;
  const float muzzle = body.center.z + length / 2;
  const Vec3 stag = h.where("Stag");
  h.placePlayer({stag.x, stag.y + 0.4f, stag.z - muzzle - r.bodyLengths * length});
  h.frames(2);

  auto& feel = h.get<StrikeFeedback>("Player");
  auto& camera = h.get<FollowCamera>("World/Main Camera");
  MaterialData& skin = h.get<Surface>("Stag").ownMaterial();
  const AudioSource& voice = h.get<AudioSource>("Player");
  const double pressed = h.engine().clock().unscaledSinceStart();
  h.click("Player/HUD/Buttons/" + std::string(r.button));

  int hitFrame = -1;
  float shake = 0;
  std::set<std::string> heard, cried;
  for (int i = 0; i < 50; ++i) {
    h.frames(1);
    heard.merge(heardFrom(voice, pressed));
    cried.merge(heardFrom(h.get<AudioSource>("Stag"), pressed));
    shake = std::max(shake, camera.shakeOffset().length());
    if (hitFrame < 0 && feel.hits() > 0) {
      hitFrame = i;
      // At once, in the frame the paw landed.
      EXPECT_TRUE(skin.isKeywordEnabled("_EMISSION"));
      EXPECT_EQ(skin.color("_EmissionColor"), feel.flashColor);
      EXPECT_GT(camera.shakeOffset().length(), 0.0f);
      EXPECT_EQ(h.bloodCopies(), 1);
      EXPECT_TRUE(heardFrom(voice, pressed).contains("sounds/player_hit.wav"));
      EXPECT_TRUE(h.get<AnimationStateMachine>("Stag").getBool("dieBool"));
      // The blow holds both animals for a blink.
      EXPECT_EQ(h.get<AnimationStateMachine>("Player").playbackSpeed, 0.0f);
      EXPECT_EQ(h.get<AnimationStateMachine>("Stag").playbackSpeed, 0.0f);
    }
    if (hitFrame >= 0 && i == hitFrame + 4) {
      EXPECT_EQ(h.get<AnimationStateMachine>("Player").playbackSpeed, 1.0f) << "held 40 to 80 ms, no more";
      EXPECT_EQ(h.get<AnimationStateMachine>("Stag").playbackSpeed, 1.0f);
    }
    // The flash is a blink, the jolt dies away inside a quarter second.
    if (hitFrame >= 0 && i == hitFrame + 10) {
      EXPECT_FALSE(skin.isKeywordEnabled("_EMISSION"));
      EXPECT_FALSE(feel.flashing());
    }
    if (hitFrame >= 0 && i == hitFrame + 13) {
      EXPECT_EQ(camera.shakeOffset().length(), 0.0f);
    }
  }

  EXPECT_TRUE(heard.contains("sounds/player_attack.wav")) << "every swing growls";
  EXPECT_EQ(heard.contains("sounds/player_hit.wav"), r.dies);
  EXPECT_EQ(heard.contains("sounds/player_miss.wav"), !r.dies);
  EXPECT_EQ(feel.hits(), r.dies ? 1 : 0) << "one thud a swing, however many paws land";
  EXPECT_EQ(feel.misses(), r.dies ? 0 : 1);
  EXPECT_EQ(h.bloodCopies(), r.dies ? 1 : 0);
  EXPECT_EQ(h.animal("Stag").deathOnce, !r.dies);
  if (r.dies) {
    EXPECT_GT(shake, 0.01f) << "a jolt the eye catches";
    EXPECT_LT(shake, 0.08f) << "a few centimetres, no more";
    EXPECT_EQ(h.get<AnimationStateMachine>("Stag").currentStateName(), "Die");
    EXPECT_TRUE(cried.contains("sounds/animal_die.wav"));
  } else {
    EXPECT_EQ(shake, 0.0f) << "a miss does not jolt the view";
    EXPECT_FALSE(skin.isKeywordEnabled("_EMISSION"));
  }
}

INSTANTIATE_TEST_SUITE_P(Strikes, StrikeReach,
                         ::testing::Values(Reach{"Attack", 1, true}, Reach{"PawAttack", 1, true},
                                           Reach{"Attack", 3, false}, Reach{"PawAttack", 3, false}),
                         [](const ::testing::TestParamInfo<Reach>& i) {
                           return std::string(i.param.button) + (i.param.dies ? "Near" : "Far");
                         });

// A stag standing at the predator's right shoulder, flank to flank: the
// swipe starts out there and fells it, the lunge goes straight past it.
TEST(StrikeReach, TheSwipeCatchesPreyAtTheShoulder) {
  for (const char* button : {"PawAttack", "Attack"}) {
    SCOPED_TRACE(button);
    Hunt h("Strike");
    const Vec3 stag = h.where("Stag");
    // Facing +x (the stag's own heading), so its right hand is -z; the gap
    // between the bodies is a hand's breadth.
    const float apart =
        h.get<CapsuleCollider>("Player").radius + h.get<CapsuleCollider>("Stag").radius + 0.15f;
    h.placePlayer({stag.x, stag.y + 0.4f, stag.z + apart}, 90);
    h.frames(2);
    h.click("Player/HUD/Buttons/" + std::string(button));
    h.seconds(1);
    const bool swipe = std::string(button) == "PawAttack";
    EXPECT_EQ(h.get<AnimationStateMachine>("Stag").getBool("dieBool"), swipe);
    EXPECT_EQ(h.get<StrikeFeedback>("Player").hits(), swipe ? 1 : 0);
  }
}

// A crocodile closing on the predator in the water bites: a crunch, the
// screen's edge red at once and clear again half a second on, a jolt, the
// health bar blinking; its lunge snaps and hisses on its own source.
TEST(Bite, ShowsAtTheScreensEdge) {
  Hunt h("Strike");
  const char* croc = "Den/Crocodile";
  h.seconds(2);
  auto& feel = h.get<StrikeFeedback>("Player");
  auto& edge = h.get<GroupSwitches>("Canvas/BiteFlash");
  auto& camera = h.get<FollowCamera>("World/Main Camera");
  ASSERT_EQ(edge.alpha(), 0.0f);
  Image& health = h.get<Image>("Player/HUD/Bars/Health");
  const Color barColor = health.color;
  const double start = h.engine().clock().unscaledSinceStart();
  const Vec3 c = h.where(croc);
  h.placePlayer({c.x, c.y + 0.4f, c.z - 3}, 180);
  for (int i = 0; i < 150 && feel.bites() == 0; ++i) h.frames(1);
  ASSERT_EQ(feel.bites(), 1) << "no bite";
  EXPECT_GT(edge.alpha(), 0.9f);
  EXPECT_GT(camera.shakeOffset().length(), 0.0f);
  EXPECT_TRUE(heardFrom(h.get<AudioSource>("Player"), start).contains("sounds/croc_bite.wav"));
  // The bar that dropped blinks white, then is its own colour again.
  float whitest = 0;
  for (int i = 0; i < 10; ++i) {
    h.frames(1);
    whitest = std::max(whitest, health.color.g - barColor.g);
  }
  EXPECT_GT(whitest, 0.5f);

  // Its lunge goes on while the predator stays close.
  auto lunge = listen(h, {croc}, 50)[croc];
  EXPECT_TRUE(lunge.contains("sounds/croc_attack.wav"));
  EXPECT_TRUE(lunge.contains("sounds/croc_roar.wav"));

  // Out of its reach again, the edge stays clear and the bar is itself.
  h.placePlayer({c.x, c.y + 0.4f, c.z - 30});
  h.seconds(0.6);
  EXPECT_EQ(edge.alpha(), 0.0f);
  EXPECT_EQ(health.color, barColor);
}

// Every species in the herd calls while it grazes, at its own pitch, and a
// killed one cries out as it falls.
TEST(AnimalSounds, EverySpeciesIsHeard) {
  Hunt h("Pasture");
  std::vector<std::string> herd;
  for (const auto& child : h.at("West").children()) herd.push_back("West/" + child->name());
  auto heard = listen(h, herd, 125);
  std::set<float> pitches;
  int animals = 0;
  for (const std::string& path : herd) {
    SCOPED_TRACE(path);
    ++animals;
    const auto& source = h.get<AudioSource>(path);
    EXPECT_TRUE(heard[path].contains("sounds/animal_idle.wav"));
    pitches.insert(source.pitch);
    const AnimalController& a = h.animal(path);
    for (const std::string* clip :
         {&a.DieSound, &a.AttackSound, &a.FootstepSound, &a.IdleSound, &a.RoarSound})
      EXPECT_GT(AudioClips::get(*clip)->length(), 0) << *clip;
  }
  EXPECT_EQ(animals, 18);
  EXPECT_GE(pitches.size(), 12u) << "a rabbit does not sound like an elephant";
}

}  // namespace
}  // namespace prowl::animals_test
