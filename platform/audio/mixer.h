// The mixer: plays the voices of every live AudioSource through OpenAL.
//
// It opens the default playback device (a window run) or a loopback device
// that renders into memory (headless runs and tests), 44.1 kHz stereo 16-bit.
// On loopback each frame renders exactly the samples its unscaled delta
// covers, the fraction carried over, so what a test reads lines up sample for
// sample with the game's clock, and delayed starts begin at their sample. A
// frame longer than kMaxFrameRender renders only its last part: the voices
// are moved on over the rest as if it had played, so a run at a crawling
// frame rate neither asks for gigabytes nor loses its place in a clip.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/engine_system.h"

namespace prowl {

class Engine;

class AudioSource;
class Camera;
struct AudioClip;

class AudioMixer final : public EngineSystem {
 public:
  enum class Output { Device, Loopback };
  static constexpr int kSampleRate = 44100;
  static constexpr int kChannels = 2;
  // Voices beyond this many at once stay silent until a source frees up.
  static constexpr std::size_t kPoolSize = 64;
  // Sample frames one loopback frame renders at most: a second.
  static constexpr std::int64_t kMaxFrameRender = kSampleRate;

  AudioMixer(Engine& engine, Output output);
  ~AudioMixer() override;
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // False when no device could be opened; the game then runs silent.
  [[nodiscard]] bool ok() const { return context_ != nullptr; }
  [[nodiscard]] Output output() const { return output_; }

  // Loopback only: the interleaved stereo samples rendered by the last frame.
  [[nodiscard]] const std::vector<std::int16_t>& lastFrameSamples() const { return frameSamples_; }
  // Loopback only: every frame's samples appended while capture is on.
  void setCapture(bool on) { capture_ = on; }
  void clearCapture() { captured_.clear(); }
  [[nodiscard]] const std::vector<std::int16_t>& captured() const { return captured_; }
  // Loopback only: with nobody to hear it (a headless run) nothing is mixed
  // while capture is off: no voice is bound to a source, lastFrameSamples()
  // is empty and renderedFrames() stands. The sources' own voices keep their
  // times, so a capture turned on later hears each one from where it is.
  void setUnheard(bool on) { unheard_ = on; }
  // Sample frames rendered since the mixer opened.
  [[nodiscard]] std::uint64_t renderedFrames() const { return rendered_; }
  // AL sources bound to voices right now.
  [[nodiscard]] int playingVoices() const;

  void sceneDeactivating(Scene&) override;
  void componentCreated(Component& c) override;
  void componentDestroyed(Component& c) override;
  void frame(double) override;

 private:
  struct Slot {
    unsigned source = 0;
    const AudioSource* owner = nullptr;
    std::size_t voice = 0;
    const AudioClip* clip = nullptr;
    double start = 0;
    bool seen = false;
    bool pendingStart = false;
    std::int64_t startSample = 0;
  };

  unsigned bufferFor(const std::shared_ptr<const AudioClip>& clip);
  Slot* slotFor(const AudioSource& s, std::size_t voice, const AudioClip* clip, double start);
  void release(Slot& slot);
  void placeListener();
  void render(std::int64_t frames, std::size_t offset);
  // Moves the loopback cursor on to `sample` without rendering the samples
  // between, the voices on with it.
  void skipTo(std::int64_t sample);

  Engine& engine_;
  Output output_;
  void* device_ = nullptr;
  void* context_ = nullptr;
  void (*renderSamples_)(void*, void*, int) = nullptr;
  std::vector<AudioSource*> sources_;
  std::vector<Camera*> cameras_;
  std::vector<Slot> slots_;
  std::vector<Slot*> starts_;
  std::vector<std::pair<std::shared_ptr<const AudioClip>, unsigned>> buffers_;
  std::vector<std::int16_t> frameSamples_;
  std::vector<float> floatSamples_;
  std::vector<std::int16_t> captured_;
  bool capture_ = false;
  bool unheard_ = false;
  bool started_ = false;
  std::uint64_t rendered_ = 0;
  std::int64_t cursor_ = 0;  // the next sample to render, counted from the clock's zero
};

}  // namespace prowl
