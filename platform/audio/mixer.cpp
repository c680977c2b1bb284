/*
 * Mirrors the voices kept by the live AudioSources onto a fixed pool of OpenAL sources. Once a
 * frame it matches voices to slots, binds new ones, updates their gain, pitch and place, and
 * releases slots whose voice is gone. On loopback it then renders the samples between cursor_ and
 * the clock, pausing at each delayed start to set that voice going. The component hooks keep the
 * raw pointers to sources and cameras current, and without a context frame() does nothing.
 */
#include "platform/audio/mixer.h"

#include <AL/al.h>
#include <AL/alc.h>
#ifndef __EMSCRIPTEN__
#include <AL/alext.h>
#endif

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/light.h"

namespace prowl {
namespace {

ALCdevice* dev(void* d) { return static_cast<ALCdevice*>(d); }
ALCcontext* ctx(void* c) { return static_cast<ALCcontext*>(c); }

// Clock times and voice starts go through the same rounding to the nearest sample, so they can be
// compared as integers: 0.5 s is sample 22050.
std::int64_t sampleAt(double seconds) {
  return static_cast<std::int64_t>(std::llround(seconds * AudioMixer::kSampleRate));
}

// The engine's axes are left-handed (z forward); OpenAL's are right-handed.
void toAl(Vec3 v, ALfloat out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

}  // namespace

AudioMixer::AudioMixer(Engine& engine, Output output) : engine_(engine), output_(output) {
#ifdef __EMSCRIPTEN__
  // The browser's OpenAL plays through the page's audio and has no
  // loopback device; the runs that render sound into memory are the
  // desktop's.
  if (output == Output::Loopback) {
    Log::error("audio: no loopback device in a browser; the game runs silent");
    return;
  }
  device_ = alcOpenDevice(nullptr);
#else
  if (output == Output::Loopback) {
    // Both are extension functions, so they are looked up at run time. If either is absent,
    // device_ stays null and the silent path below is taken.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    renderSamples_ =
        reinterpret_cast<void (*)(void*, void*, int)>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (open && renderSamples_) device_ = open(nullptr);
  } else {
    device_ = alcOpenDevice(nullptr);
  }
#endif
  if (!device_) {
    Log::error("audio: cannot open the output device; the game runs silent");
    return;
  }
  // HRTF and the limiter would colour what tests measure; plain panning keeps
  // the output a sum of the voices. The device renders floats because its
  // 16-bit output is dithered, which would make silence non-zero.
#ifdef __EMSCRIPTEN__
  const ALCint* loopbackAttrs = nullptr;
#else
  const ALCint loopbackAttrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                                  ALC_STEREO_SOFT,
                                  ALC_FORMAT_TYPE_SOFT,
                                  ALC_FLOAT_SOFT,
                                  ALC_FREQUENCY,
                                  kSampleRate,
                                  ALC_HRTF_SOFT,
                                  ALC_FALSE,
                                  ALC_OUTPUT_LIMITER_SOFT,
                                  ALC_FALSE,
                                  0};
#endif
  const ALCint deviceAttrs[] = {ALC_FREQUENCY, kSampleRate, 0};
  context_ = alcCreateContext(dev(device_), output == Output::Loopback ? loopbackAttrs : deviceAttrs);
  // Both handles end up null on failure, which is what ok(), frame() and the destructor test.
  if (!context_ || !alcMakeContextCurrent(ctx(context_))) {
    Log::error("audio: cannot create an audio context; the game runs silent");
    if (context_) alcDestroyContext(ctx(context_));
    context_ = nullptr;
    alcCloseDevice(dev(device_));
    device_ = nullptr;
    return;
  }
  // The pool is sized once and must not be resized later: starts_ holds pointers into it.
  slots_.resize(kPoolSize);
  starts_.reserve(kPoolSize);
  sources_.reserve(256);
  cameras_.reserve(8);
  for (Slot& s : slots_) alGenSources(1, &s.source);
  // A fifth of a second covers ordinary frames; longer ones grow it once.
  frameSamples_.reserve(std::size_t{kSampleRate / 5} * kChannels);
  floatSamples_.reserve(frameSamples_.capacity());
}

// Sources go before buffers, because OpenAL refuses to delete a buffer that is still attached to a
// source. The context must be current for those calls, and is unset before it is destroyed; the
// device closes last.
AudioMixer::~AudioMixer() {
  if (!context_) return;
  alcMakeContextCurrent(ctx(context_));
  for (Slot& s : slots_) {
    alSourceStop(s.source);
    alDeleteSources(1, &s.source);
  }
  for (auto& [clip, buffer] : buffers_) alDeleteBuffers(1, &buffer);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(ctx(context_));
  alcCloseDevice(dev(device_));
}

int AudioMixer::playingVoices() const {
  int n = 0;
  for (const Slot& s : slots_) n += s.owner != nullptr;
  return n;
}

void AudioMixer::componentCreated(Component& c) {
  if (auto* s = dynamic_cast<AudioSource*>(&c)) sources_.push_back(s);
  if (auto* cam = dynamic_cast<Camera*>(&c)) cameras_.push_back(cam);
}

void AudioMixer::componentDestroyed(Component& c) {
  if (auto* s = dynamic_cast<AudioSource*>(&c)) {
    std::erase(sources_, s);
    // Slots know their owner by address alone, so one left bound would dangle, or match a later
    // source created at the same address.
    for (Slot& slot : slots_)
      if (slot.owner == s) release(slot);
  }
  if (auto* cam = dynamic_cast<Camera*>(&c)) std::erase(cameras_, cam);
}

// Bound slots are let go along with the lists, but buffers_ stays, so a clip the next scene also
// uses is not uploaded twice.
void AudioMixer::sceneDeactivating(Scene&) {
  for (Slot& slot : slots_)
    if (slot.owner) release(slot);
  sources_.clear();
  cameras_.clear();
}

// The source is stopped first, since its buffer cannot be changed while it plays. The AL source
// itself stays in the slot for the next voice.
void AudioMixer::release(Slot& slot) {
  if (context_) {
    alSourceStop(slot.source);
    alSourcei(slot.source, AL_BUFFER, 0);
  }
  slot.owner = nullptr;
  slot.clip = nullptr;
  slot.pendingStart = false;
}

// Clips are matched by pointer. The shared_ptr held in buffers_ keeps each clip alive as long as
// the mixer, so its address cannot be reused by another clip and the raw clip pointers in the
// slots stay valid.
unsigned AudioMixer::bufferFor(const std::shared_ptr<const AudioClip>& clip) {
  for (auto& [c, buffer] : buffers_)
    if (c == clip) return buffer;
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip->samples.data(),
               static_cast<ALsizei>(clip->samples.size() * sizeof(std::int16_t)), clip->sampleRate);
  buffers_.emplace_back(clip, buffer);
  return buffer;
}

// The start time is part of the match, so replaying the same clip in the same voice finds no slot
// and is bound afresh, while the old slot goes unseen and is released. Exact comparison works
// because the slot's start is a plain copy of the voice's.
AudioMixer::Slot* AudioMixer::slotFor(const AudioSource& s, std::size_t voice, const AudioClip* clip,
                                      double start) {
  for (Slot& slot : slots_)
    if (slot.owner == &s && slot.voice == voice && slot.clip == clip && slot.start == start) return &slot;
  return nullptr;
}

void AudioMixer::placeListener() {
  // With no active camera the listener sits at the origin facing -z, the engine's forward.
  // Otherwise the first active camera in order of creation is used.
  ALfloat pos[3] = {0, 0, 0};
  ALfloat orient[6] = {0, 0, -1, 0, 1, 0};
  for (Camera* cam : cameras_)
    if (cam->activeAndEnabled()) {
      toAl(cam->transform().position(), pos);
      toAl(cam->transform().forward(), orient);
      toAl(cam->transform().up(), orient + 3);
      break;
    }
  alListenerfv(AL_POSITION, pos);
  alListenerfv(AL_ORIENTATION, orient);
  alListenerf(AL_GAIN, engine_.listener().masterVolume());
}

// The offset counts sample frames from the start of this frame's buffers, which frame() must have
// sized already. Two voices due on the same sample give a count of 0, which renders nothing.
void AudioMixer::render(std::int64_t frames, std::size_t offset) {
  if (frames <= 0) return;
  float* out = floatSamples_.data() + offset * kChannels;
  renderSamples_(device_, out, static_cast<int>(frames));
  std::int16_t* to = frameSamples_.data() + offset * kChannels;
  // The voices can add up to more than 1; clamping first keeps loud sums from wrapping round, and
  // 1.0 becomes 32767.
  for (std::int64_t i = 0; i < frames * kChannels; ++i)
    to[i] = static_cast<std::int16_t>(std::lround(std::clamp(out[i], -1.0f, 1.0f) * 32767.0f));
}

void AudioMixer::skipTo(std::int64_t sample) {
  // AL_SEC_OFFSET counts seconds of clip, not of real time, so the skipped time is scaled by
  // pitch: 2 s skipped at pitch 1.5 moves a voice on by 3 s.
  const double skipped = static_cast<double>(sample - cursor_) / kSampleRate;
  for (Slot& slot : slots_) {
    // Voices still waiting to start are handled by the second loop.
    if (!slot.owner || slot.pendingStart) continue;
    ALint state = 0;
    alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) continue;
    ALfloat at = 0, pitch = 1;
    ALint looping = AL_FALSE;
    alGetSourcef(slot.source, AL_SEC_OFFSET, &at);
    alGetSourcef(slot.source, AL_PITCH, &pitch);
    alGetSourcei(slot.source, AL_LOOPING, &looping);
    const double length = slot.clip->length();
    const double to = at + skipped * pitch;
    if (looping == AL_TRUE && length > 0)
      alSourcef(slot.source, AL_SEC_OFFSET, static_cast<ALfloat>(std::fmod(to, length)));
    else if (to < length)
      alSourcef(slot.source, AL_SEC_OFFSET, static_cast<ALfloat>(to));
    else
      alSourceStop(slot.source);
  }
  // Voices due in the skipped part join where they would be by now.
  for (Slot* slot : starts_) {
    // A start at or after the new cursor stays pending and begins at its own sample in the
    // rendered part.
    if (slot->startSample >= sample) continue;
    slot->pendingStart = false;
    ALfloat pitch = 1;
    ALint looping = AL_FALSE;
    alGetSourcef(slot->source, AL_PITCH, &pitch);
    alGetSourcei(slot->source, AL_LOOPING, &looping);
    const double length = slot->clip->length();
    double at = static_cast<double>(sample - slot->startSample) / kSampleRate * pitch;
    if (looping == AL_TRUE && length > 0) at = std::fmod(at, length);
    // The whole voice fell inside the skipped part, so it is never played.
    if (at >= length) continue;
    alSourcef(slot->source, AL_SEC_OFFSET, static_cast<ALfloat>(at));
    alSourcePlay(slot->source);
  }
  // Voices already set going must leave the list, or the render loop in frame() would play them
  // again from the beginning.
  std::erase_if(starts_, [](const Slot* slot) { return !slot->pendingStart; });
  cursor_ = sample;
}

void AudioMixer::frame(double) {
  if (!context_) return;
  alcMakeContextCurrent(ctx(context_));
  // Sound runs on real time: a paused game still hears its menu clicks.
  const Clock& clock = engine_.clock();
  // Taken from the absolute time, not summed from deltas, so rounding never builds up: at 128
  // frames a second, 344.53 samples each, the first frames get 345, 344 and 345.
  const std::int64_t end = sampleAt(clock.unscaledSinceStart());
  if (!started_) {
    // The first frame covers only its own delta, not all the time since the program started.
    cursor_ = sampleAt(clock.unscaledSinceStart() - clock.unscaledFrameDelta());
    started_ = true;
  }
  if (unheard_ && !capture_ && output_ == Output::Loopback) {
    // Nobody hears or keeps the mix: no voice is bound, and the clock alone
    // moves on, so a capture begun later joins every voice where it is.
    for (Slot& slot : slots_)
      if (slot.owner) release(slot);
    frameSamples_.clear();
    cursor_ = std::max(cursor_, end);
    return;
  }
  // Slots are marked as their voices are found below; those left unmarked are released after the
  // loop.
  for (Slot& slot : slots_) slot.seen = false;
  starts_.clear();
  placeListener();

  for (AudioSource* src : sources_) {
    if (!src->activeAndEnabled()) continue;
    // The interface's own sounds sit on the listener, wherever their object is.
    ALfloat pos[3] = {0, 0, 0};
    if (src->spatial) toAl(src->transform().position(), pos);
    // The same fallback as in AudioSource::ended, so both agree on when a voice is over.
    const float pitch = src->pitch > 0 ? src->pitch : 1;
    const auto& voices = src->voices();
    for (std::size_t i = 0; i < voices.size(); ++i) {
      const Voice& v = voices[i];
      if (!v.clip || v.clip->samples.empty()) continue;
      const std::int64_t startSample = sampleAt(v.start);
      const bool loops = v.own && src->loop;
      const double length = v.clip->length() / pitch;
      // Nothing of this voice is left after the cursor, so it takes no slot, and one it still
      // holds goes unseen and is released.
      if (!loops && v.start + length <= static_cast<double>(cursor_) / kSampleRate) continue;
      Slot* slot = slotFor(*src, i, v.clip.get(), v.start);
      if (!slot) {
        // Loopback begins a voice at its sample within the frame that covers
        // it; a device can only begin it once its time has come.
        if (startSample >= (output_ == Output::Loopback ? end : end + 1)) continue;
        for (Slot& s : slots_)
          if (!s.owner) {
            slot = &s;
            break;
          }
        // The pool is full; the voice is tried again next frame and then joins late.
        if (!slot) continue;
        *slot = {slot->source, src, i, v.clip.get(), v.start, false, false, 0};
        alSourcei(slot->source, AL_BUFFER, static_cast<ALint>(bufferFor(v.clip)));
        alSourcei(slot->source, AL_LOOPING, loops ? AL_TRUE : AL_FALSE);
        alSourcei(slot->source, AL_SOURCE_RELATIVE, src->spatial ? AL_FALSE : AL_TRUE);
        // A start inside this frame is only noted here; the render loop below sets it going on its
        // exact sample.
        if (output_ == Output::Loopback && startSample >= cursor_) {
          slot->pendingStart = true;
          slot->startSample = startSample;
          starts_.push_back(slot);
        } else {
          // Begun late (no room earlier, or the mixer came later): join it where it is.
          const double late = std::max(0.0, clock.unscaledSinceStart() - v.start);
          // Loopback counts the lateness from the cursor, the next sample it will render; a device
          // is heard now, so it counts from the clock. At pitch 2, 22050 samples late means 1 s
          // into the clip.
          if (output_ == Output::Loopback)
            alSourcef(slot->source, AL_SEC_OFFSET,
                      static_cast<ALfloat>(static_cast<double>(cursor_ - startSample) / kSampleRate * pitch));
          else if (late > 0)
            alSourcef(slot->source, AL_SEC_OFFSET, static_cast<ALfloat>(late * pitch));
          alSourcePlay(slot->source);
        }
      }
      slot->seen = true;
      alSourcef(slot->source, AL_GAIN, v.volume);
      alSourcef(slot->source, AL_PITCH, pitch);
      alSourcefv(slot->source, AL_POSITION, pos);
    }
  }
  // A voice the source dropped (stopped, replaced, ended) lets its AL source go.
  for (Slot& slot : slots_)
    if (slot.owner && !slot.seen) release(slot);

  if (output_ != Output::Loopback) return;
  // This comes after binding, so that new voices are moved on too, and before the count below,
  // which needs the new cursor. A 3 s frame skips 2 s and renders the last one.
  if (end - cursor_ > kMaxFrameRender) skipTo(end - kMaxFrameRender);
  const std::int64_t frames = std::max<std::int64_t>(0, end - cursor_);
  frameSamples_.resize(static_cast<std::size_t>(frames * kChannels));
  floatSamples_.resize(frameSamples_.size());
  // The loop below only moves forward in time, so starts must come in order.
  std::sort(starts_.begin(), starts_.end(),
            [](const Slot* a, const Slot* b) { return a->startSample < b->startSample; });
  std::int64_t at = cursor_;
  // Each start cuts the frame in two. With the cursor at 1000, the end at 1735 and a start at
  // 1200, 200 frames are rendered, the voice is played, and the last 535 go in at offset 200.
  for (Slot* slot : starts_) {
    render(slot->startSample - at, static_cast<std::size_t>(at - cursor_));
    at = slot->startSample;
    alSourcePlay(slot->source);
    slot->pendingStart = false;
  }
  render(end - at, static_cast<std::size_t>(at - cursor_));
  cursor_ = std::max(cursor_, end);
  rendered_ += static_cast<std::uint64_t>(frames);
  if (capture_) captured_.insert(captured_.end(), frameSamples_.begin(), frameSamples_.end());
}

}  // namespace prowl
