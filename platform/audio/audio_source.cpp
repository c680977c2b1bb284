/*
 * Keeps a source's sound as plain data: sixteen slots, each with a clip, a start on the unscaled
 * clock and a volume. play and playOneShot only fill slots; whether a voice is over is worked out
 * from the clock whenever it is asked, and onFrame empties the slots that are. Nothing here makes
 * a sound: the mixer reads the slots through voices().
 */
#include "platform/audio/audio_source.h"

#include "platform/core/class_registry.h"
#include "platform/core/engine.h"

namespace prowl {

double AudioSource::now() const { return engine().clock().unscaledSinceStart(); }

// An empty slot counts as ended, so it can be reused. The end follows the current pitch: a 3 s
// clip started at 10 s with pitch 1.5 ends at 12 s.
bool AudioSource::ended(const Voice& v, double t) const {
  if (!v.clip) return true;
  if (v.own && loop) return false;
  const double rate = pitch > 0 ? pitch : 1;
  return t >= v.start + v.clip->length() / rate;
}

void AudioSource::play(std::uint64_t delaySamples) {
  const double start = now() + static_cast<double>(delaySamples) / kSampleRate;
  auto own = AudioClips::get(clip);
  for (Voice& v : voices_)
    if (v.own) v = {};
  // The old own voice is already gone here, so playing with no clip named acts as a stop.
  if (!own) return;
  for (Voice& v : voices_)
    if (!v.clip) {
      v = {own, start, volume, true};
      return;
    }
  // Reached only when one-shots hold every slot, as the own voice was cleared above.
  voices_[0] = {own, start, volume, true};
}

void AudioSource::stop() {
  for (Voice& v : voices_)
    if (v.own) v = {};
}

void AudioSource::playOneShot(const std::shared_ptr<const AudioClip>& c, float volumeScale) {
  if (!c) return;
  ++oneShots_;
  const double t = now();
  Voice* slot = nullptr;
  for (Voice& v : voices_)
    if (ended(v, t)) {
      slot = &v;
      break;
    }
  // The own voice is never displaced.
  if (!slot)  // every voice busy: the oldest one-shot gives way
    for (Voice& v : voices_)
      if (!v.own && (!slot || v.start < slot->start)) slot = &v;
  if (!slot) return;
  *slot = {c, t, volume * volumeScale, false};
}

bool AudioSource::isPlaying() const {
  const double t = now();
  // A delayed voice does not count until its start, though activeVoices includes it.
  for (const Voice& v : voices_)
    if (v.own && !ended(v, t) && v.start <= t) return true;
  return false;
}

int AudioSource::activeVoices() const {
  const double t = now();
  int n = 0;
  for (const Voice& v : voices_) n += !ended(v, t);
  return n;
}

void AudioSource::onStart() {
  if (playOnStart) play();
}

void AudioSource::onFrame() {
  // Voices that have ended free their slot (and their clip reference).
  const double t = now();
  for (Voice& v : voices_)
    if (v.clip && ended(v, t)) v = {};
}

void AudioSource::describe(ClassBuilder<AudioSource>& c) {
  c.field("clip", &AudioSource::clip)
      .contentFile(AssetKind::Sound)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("playOnStart", &AudioSource::playOnStart)
      .field("spatial", &AudioSource::spatial)
      .method("Play", &AudioSource::playNow)
      .method("Stop", &AudioSource::stop);
}

void registerAudioClasses() { ClassRegistry::add<AudioSource>("AudioSource"); }

}  // namespace prowl
