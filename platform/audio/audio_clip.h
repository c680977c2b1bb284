// Sound clips: PCM WAV files under the content folder, read once and shared.
//
// A clip that cannot be read is logged once and then counts as silent (length
// 0), so a missing sound never stops the game.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace prowl {

struct AudioClip {
  std::string file;  // as named in the scene, relative to the content root
  int sampleRate = 44100;
  int channels = 1;
  std::vector<std::int16_t> samples;  // interleaved
  [[nodiscard]] double length() const {
    return samples.empty() ? 0.0 : static_cast<double>(samples.size()) / channels / sampleRate;
  }
};

class AudioClips {
 public:
  // The clip for a content-relative path; null for an empty name. Read on
  // first use; an unreadable file gives a silent clip.
  static std::shared_ptr<const AudioClip> get(std::string_view file);
  // Where clip paths are resolved from (the project's content root).
  static void setContentRoot(std::string root);
  static void clear();
};

// Reads a 16-bit or 8-bit PCM WAV file (within the sound clip's size cap);
// false with `error` set when it cannot.
bool readWav(const std::string& path, AudioClip& out, std::string& error);
// The same for the bytes of one already read.
bool parseWav(std::string_view bytes, AudioClip& out, std::string& error);

}  // namespace prowl
