// The mixer driven by the real engine on a loopback device: what a source
// plays is measured in the rendered samples.
#include "platform/audio/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/render/light.h"

namespace prowl {
namespace {

constexpr int kRate = AudioMixer::kSampleRate;
constexpr const char* kClip = "sounds/player_attack.wav";

struct MixRig {
  Engine engine;
  AudioMixer mixer{engine, AudioMixer::Output::Loopback};
  AudioSource* source = nullptr;

  // `setup` adds to the scene before it becomes the running one.
  explicit MixRig(const std::function<void(Scene&)>& setup = {}) {
    Log::setEcho(false);
    registerAudioClasses();
    AudioClips::setContentRoot(PROWL_CONTENT_DIR);
    engine.addSystem(mixer);
    auto scene = std::make_unique<Scene>("Mix");
    source = &scene->create("Speaker").add<AudioSource>();
    source->clip = kClip;
    if (setup) setup(*scene);
    engine.activate(std::move(scene));
    engine.frame(1.0 / 60);
  }
  ~MixRig() { engine.removeSystem(mixer); }

  // Captures the frames of `seconds` of real time, starting now.
  const std::vector<std::int16_t>& record(double seconds, double delta = 1.0 / 60) {
    mixer.clearCapture();
    mixer.setCapture(true);
    for (double t = 0; t < seconds; t += delta) engine.frame(delta);
    return mixer.captured();
  }
};

// Energy of one channel (0 left, 1 right) or of both (-1).
double energy(const std::vector<std::int16_t>& s, int channel = -1) {
  double e = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (channel < 0 || static_cast<int>(i % 2) == channel) e += static_cast<double>(s[i]) * s[i];
  return e;
}

// Index in sample frames (both channels) of the first and last sample louder than `threshold`.
std::optional<std::pair<std::size_t, std::size_t>> loudSpan(const std::vector<std::int16_t>& s,
                                                            int threshold) {
  std::optional<std::pair<std::size_t, std::size_t>> span;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (std::abs(s[i]) > threshold) {
      if (!span) span.emplace(i / 2, i / 2);
      span->second = i / 2;
    }
  return span;
}

TEST(AudioMixer, OpensLoopbackAndRendersExactlyTheFramesSamples) {
  struct Case {
    double delta;
    int frames;
  };
  for (const Case c : {Case{1.0 / 60, 60}, Case{1.0 / 61, 61}, Case{0.0173, 100}, Case{0.25, 4}}) {
    MixRig rig;
    ASSERT_TRUE(rig.mixer.ok());
    const std::uint64_t before = rig.mixer.renderedFrames();
    const double exact = c.delta * kRate;
    for (int i = 0; i < c.frames; ++i) {
      rig.engine.frame(c.delta);
      const double n = static_cast<double>(rig.mixer.lastFrameSamples().size()) / AudioMixer::kChannels;
      EXPECT_GE(n, std::floor(exact)) << c.delta;
      EXPECT_LE(n, std::ceil(exact)) << c.delta;
    }
    EXPECT_EQ(rig.mixer.renderedFrames() - before, static_cast<std::uint64_t>(std::llround(c.frames * exact)))
        << c.delta;
  }
}

TEST(AudioMixer, AFrameLongerThanASecondRendersItsLastSecondWithTheVoicesMovedOn) {
  // An eight-second ambience from the start of a frame of `frame` seconds:
  // what the frame's last second holds, against the same second rendered
  // frame by frame.
  struct Case {
    const char* what;
    bool loop;
    double frame;
    bool heard;
  };
  constexpr const char* kLong = "sounds/ambient_land.wav";
  for (const Case c :
       {Case{"a clip still playing at the frame's end", false, 5, true},
        Case{"a clip that ended inside the frame", false, 100, false},
        Case{"a looping clip", true, 100, true}, Case{"a loop after a day-long frame", true, 86400, true}}) {
    SCOPED_TRACE(c.what);
    auto setup = [&](Scene&) {};
    MixRig skipped(setup), played(setup);
    for (MixRig* rig : {&skipped, &played}) {
      rig->source->clip = kLong;
      rig->source->loop = c.loop;
      rig->source->play();
    }
    skipped.engine.frame(c.frame);
    const std::vector<std::int16_t> last = skipped.mixer.lastFrameSamples();
    ASSERT_EQ(last.size(), static_cast<std::size_t>(AudioMixer::kMaxFrameRender) * AudioMixer::kChannels);
    EXPECT_EQ(energy(last) > 0, c.heard);
    if (c.frame > 10) continue;
    // Frame by frame to the same second: the skipped frame's voice is where
    // this one is, so the two seconds are the same sound but for the skip
    // landing within a sample of the clip (a few hundredths of its energy;
    // a voice off by a frame differs by about twice its energy).
    // Counted frames: a sum of sixtieths drifts past a whole second.
    const int before = static_cast<int>(std::lround((c.frame - 1) * 60));
    for (int i = 0; i < before; ++i) played.engine.frame(1.0 / 60);
    played.mixer.clearCapture();
    played.mixer.setCapture(true);
    for (int i = 0; i < 60; ++i) played.engine.frame(1.0 / 60);
    const std::vector<std::int16_t>& same = played.mixer.captured();
    ASSERT_EQ(same.size(), last.size());
    std::vector<std::int16_t> difference(same.size());
    for (std::size_t i = 0; i < same.size(); ++i)
      difference[i] = static_cast<std::int16_t>((last[i] - same[i]) / 2);
    ASSERT_GT(energy(same), 0);
    EXPECT_LT(energy(difference) * 4 / energy(same), 0.1);
  }
}

// A headless run has nobody to hear the mix: nothing is rendered or bound
// until a capture asks for the sound, which then plays on from where the
// voice is by now.
TEST(AudioMixer, UnheardItMixesNothingUntilACaptureAsks) {
  MixRig rig;
  ASSERT_TRUE(rig.mixer.ok());
  rig.mixer.setUnheard(true);
  rig.source->loop = true;
  rig.source->play();
  const std::uint64_t before = rig.mixer.renderedFrames();
  for (int i = 0; i < 30; ++i) {
    rig.engine.frame(1.0 / 60);
    EXPECT_TRUE(rig.mixer.lastFrameSamples().empty());
    EXPECT_EQ(rig.mixer.playingVoices(), 0);
  }
  EXPECT_EQ(rig.mixer.renderedFrames(), before);
  const auto& heard = rig.record(0.25);
  EXPECT_GE(heard.size(), static_cast<std::size_t>(0.24 * kRate) * AudioMixer::kChannels);
  EXPECT_GT(energy(heard), 0) << "the looping voice is heard once a capture asks";
  EXPECT_EQ(rig.mixer.playingVoices(), 1);
  rig.mixer.setCapture(false);
  rig.engine.frame(1.0 / 60);
  EXPECT_TRUE(rig.mixer.lastFrameSamples().empty());
  EXPECT_EQ(rig.mixer.playingVoices(), 0);
}

TEST(AudioMixer, LoudnessFollowsOneShotsAndMasterVolume) {
  // Identical one-shots at the listener add in phase: two give four times the
  // energy of one; the master volume scales amplitude.
  struct Case {
    const char* what;
    int shots;
    float master;
    double energyRatio;
  };
  double reference = 0;
  for (const Case c :
       {Case{"one shot", 1, 1, 1}, Case{"two overlapping", 2, 1, 4}, Case{"half master", 1, 0.5f, 0.25},
        Case{"muted listener", 2, 0, 0}, Case{"nothing played", 0, 1, 0}}) {
    MixRig rig;
    rig.engine.listener().setMasterVolume(c.master);
    for (int i = 0; i < c.shots; ++i) rig.source->playOneShot(kClip, 0.5f);
    const auto& out = rig.record(0.5);
    const double e = energy(out);
    if (reference == 0) {
      reference = e;
      ASSERT_TRUE(loudSpan(out, 100)) << "a one-shot is heard in the frames after it plays";
      continue;
    }
    if (c.energyRatio == 0) {
      EXPECT_FALSE(loudSpan(out, 0)) << c.what;
    } else {
      EXPECT_NEAR(e / reference, c.energyRatio, c.energyRatio * 0.05) << c.what;
    }
  }
}

TEST(AudioMixer, ListenerFollowsTheActiveCamera) {
  // The default distance model halves amplitude at twice the reference
  // distance (1): energy falls with the square of the distance.
  struct Case {
    const char* what;
    bool camera;
    bool cameraActive;
    Vec3 cameraAt;
    Vec3 sourceAt;
    double energyRatio;  // against the source at the listener; 0 when panned (the pan law sets it)
    int louder;          // channel that must be louder, or -1 when balanced
    bool spatial = true;
  };
  double reference = 0;
  for (const Case c :
       {Case{"no camera, source at origin", false, false, {}, {}, 1, -1},
        Case{"camera ten units behind", true, true, {0, 0, -10}, {}, 0.01, -1},
        Case{"inactive camera is ignored", true, false, {0, 0, -10}, {}, 1, -1},
        Case{"no camera, source to the right", false, false, {}, {4, 0, 0}, 0, 1},
        Case{"camera past the source on x", true, true, {8, 0, 0}, {4, 0, 0}, 0, 0},
        // The interface's own sounds: heard at the listener wherever they are.
        Case{"not spatial, camera ten units behind", true, true, {0, 0, -10}, {}, 1, -1, false},
        Case{"not spatial, source to the right", false, false, {}, {4, 0, 0}, 1, -1, false}}) {
    MixRig rig([&](Scene& scene) {
      if (!c.camera) return;
      SceneObject& eye = scene.create("Eye");
      eye.add<Camera>();
      eye.transform().setPosition(c.cameraAt);
      eye.setActive(c.cameraActive);
    });
    rig.source->transform().setPosition(c.sourceAt);
    rig.source->spatial = c.spatial;
    rig.source->playOneShot(kClip, 0.5f);
    const auto& out = rig.record(0.5);
    const double left = energy(out, 0), right = energy(out, 1);
    if (reference == 0) reference = left + right;
    if (c.energyRatio > 0) {
      EXPECT_NEAR((left + right) / reference, c.energyRatio, c.energyRatio * 0.1) << c.what;
    }
    if (c.louder < 0) {
      EXPECT_NEAR(left / right, 1, 0.01) << c.what;
    } else {
      EXPECT_GT(c.louder == 1 ? right / left : left / right, 4) << c.what;
    }
  }
}

TEST(AudioMixer, DelayedStartBeginsAtItsSample) {
  struct Case {
    std::uint64_t delay;
    double delta;
  };
  const int slack = kRate * 3 / 1000;  // the clip's own lead-in and the resampler's
  for (const Case c :
       {Case{44100, 1.0 / 60}, Case{44100, 1.0 / 47}, Case{22057, 1.0 / 30}, Case{0, 1.0 / 60}}) {
    MixRig rig;
    rig.source->play(c.delay);
    const auto& out = rig.record(static_cast<double>(c.delay) / kRate + 0.3, c.delta);
    const auto span = loudSpan(out, 0);
    ASSERT_TRUE(span) << c.delay;
    EXPECT_GE(span->first, c.delay) << c.delay << " at " << c.delta;
    EXPECT_LE(span->first, c.delay + slack) << c.delay << " at " << c.delta;
  }
}

TEST(AudioMixer, PitchScalesPlayingTime) {
  const auto length = [](float pitch) {
    MixRig rig;
    rig.source->pitch = pitch;
    rig.source->playOneShot(kClip);
    const auto span = loudSpan(rig.record(1.2), 200);
    return span ? static_cast<double>(span->second - span->first) : 0.0;
  };
  const double base = length(1);
  ASSERT_GT(base, 0.1 * kRate);
  struct Case {
    float pitch;
    double ratio;
  };
  for (const Case c : {Case{2, 0.5}, Case{0.5f, 2}, Case{1.5f, 1 / 1.5}})
    EXPECT_NEAR(length(c.pitch) / base, c.ratio, c.ratio * 0.05) << c.pitch;
}

}  // namespace
}  // namespace prowl
