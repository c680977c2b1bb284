// Fuzz target: bytes as a sound clip's WAV file. A clip that parses has
// whole frames at a rate the mixer can step through, and its length is
// finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/audio/audio_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  prowl::AudioClip clip;
  std::string error;
  if (!prowl::parseWav(std::string_view(reinterpret_cast<const char*>(data), size), clip, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (clip.channels < 1 || clip.channels > 2 || clip.sampleRate <= 0) std::abort();
  if (clip.samples.size() % static_cast<std::size_t>(clip.channels) != 0) std::abort();
  if (clip.samples.size() > size) std::abort();
  if (!std::isfinite(clip.length())) std::abort();
  return 0;
}
