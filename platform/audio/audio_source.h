// An audio source on an object: its own clip (played, or played after a
// delay in samples) and one-shot clips that may overlap, with a volume and
// a pitch.
//
// What plays is kept as voices with their start and end on the game's
// unscaled clock; the mixer renders the voices it finds here, and headless
// runs keep exactly the same voices, so tests see what a player would hear.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

struct Voice {
  std::shared_ptr<const AudioClip> clip;
  double start = 0;  // unscaled seconds since the program started
  float volume = 1;  // source volume times the one-shot's scale
  bool own = false;  // the source's own clip (one at a time), not a one-shot
};

class AudioSource : public Component {
 public:
  // Scene fields.
  std::string clip;  // content-relative WAV path of the source's own clip
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  bool playOnStart = false;
  // Off: heard the same wherever the listener stands (the interface's own
  // sounds), rather than from the object's place.
  bool spatial = true;

  static constexpr int kSampleRate = 44100;  // the unit of play(delaySamples)
  static constexpr std::size_t kMaxVoices = 16;

  // Starts the own clip now, or after `delaySamples` at 44.1 kHz; restarts it
  // when it is already playing or waiting.
  void play(std::uint64_t delaySamples = 0);
  void stop();
  // Plays a clip once at volume × volumeScale, beside whatever plays. A null
  // clip plays nothing. When every voice is busy the oldest one-shot gives way.
  void playOneShot(const std::shared_ptr<const AudioClip>& clip, float volumeScale = 1);
  void playOneShot(const std::string& file, float volumeScale = 1) {
    playOneShot(AudioClips::get(file), volumeScale);
  }

  [[nodiscard]] bool isPlaying() const;
  // Voices that are playing or waiting to start (their end not reached).
  [[nodiscard]] int activeVoices() const;
  [[nodiscard]] const std::array<Voice, kMaxVoices>& voices() const { return voices_; }
  // One-shots started since creation (for tests and the dump).
  [[nodiscard]] int oneShotsPlayed() const { return oneShots_; }

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<AudioSource>& c);

 private:
  void playNow() { play(0); }
  [[nodiscard]] double now() const;
  [[nodiscard]] bool ended(const Voice& v, double t) const;
  std::array<Voice, kMaxVoices> voices_{};
  int oneShots_ = 0;
};

void registerAudioClasses();

}  // namespace prowl
