#include "platform/audio/audio_clip.h"

#include <cstring>
#include <span>
#include <unordered_map>

#include "platform/core/asset_file.h"
#include "platform/core/log.h"
#include "platform/core/project.h"

namespace prowl {
namespace {

// Looked up by string_view: components ask for their clips every time they
// play, and that must not allocate.
struct NameHash {
  using is_transparent = void;
  // Stored keys hash through this same view overload, so a view and an equal string land in the
  // same bucket.
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct ClipCache {
  ProjectSettings project;  // only its content root
  std::unordered_map<std::string, std::shared_ptr<const AudioClip>, NameHash, std::equal_to<>> clips;
};

ClipCache& cache() {
  static ClipCache c;
  return c;
}

// The top byte is widened to unsigned first, since shifting it as an int could reach the sign bit.
// Bytes 44 AC 00 00 (hex) give 68 + 44032 = 44100.
std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

constexpr int kLowestRate = 1000;
constexpr int kHighestRate = 384000;

}  // namespace

bool readWav(const std::string& path, AudioClip& out, std::string& error) {
  std::string bytes;
  return readAsset(path, AssetKind::Sound, bytes, error) && parseWav(bytes, out, error);
}

bool parseWav(std::string_view bytes, AudioClip& out, std::string& error) {
  const auto* base = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::span<const unsigned char> data(base, bytes.size());
  if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 ||
      std::memcmp(data.data() + 8, "WAVE", 4) != 0) {
    error = "not a WAV file";
    return false;
  }
  int format = 0, channels = 0, rate = 0, bits = 0;
  const unsigned char* pcm = nullptr;
  std::size_t pcmBytes = 0;
  // Chunks may come in any order; each is bounds-checked against the file.
  for (std::size_t pos = 12; pos + 8 <= data.size();) {
    const unsigned char* chunk = data.data() + pos;
    const std::size_t size = le32(chunk + 4);
    if (size > data.size() - pos - 8) {
      error = "a chunk runs past the end of the file";
      return false;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
      format = le16(chunk + 8);
      channels = le16(chunk + 10);
      rate = static_cast<int>(le32(chunk + 12));
      bits = le16(chunk + 22);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      pcm = chunk + 8;
      pcmBytes = size;
    }
    pos += 8 + size + (size & 1);
  }
  if (format != 1 || (bits != 16 && bits != 8) || channels < 1 || channels > 2 || !pcm) {
    error = "only 8- or 16-bit PCM WAV with one or two channels is supported";
    return false;
  }
  // The mixer steps through a clip at its rate over the output's; a rate
  // far outside what recorders write would make one output sample skip
  // a whole clip, or stretch one sample over minutes.
  if (rate < kLowestRate || rate > kHighestRate) {
    error = "a sample rate of " + std::to_string(rate) + " Hz is outside " + std::to_string(kLowestRate) +
            " to " + std::to_string(kHighestRate);
    return false;
  }
  // A last frame with a channel missing is dropped, so every frame is whole.
  const std::size_t frameBytes = static_cast<std::size_t>(channels) * static_cast<std::size_t>(bits / 8);
  pcmBytes -= pcmBytes % frameBytes;
  out.sampleRate = rate;
  out.channels = channels;
  out.samples.clear();
  if (bits == 16) {
    out.samples.resize(pcmBytes / 2);
    for (std::size_t i = 0; i < out.samples.size(); ++i)
      out.samples[i] = static_cast<std::int16_t>(le16(pcm + i * 2));
  } else {
    out.samples.resize(pcmBytes);
    for (std::size_t i = 0; i < pcmBytes; ++i)
      out.samples[i] = static_cast<std::int16_t>((pcm[i] - 128) << 8);
  }
  return true;
}

std::shared_ptr<const AudioClip> AudioClips::get(std::string_view file) {
  if (file.empty()) return nullptr;
  ClipCache& c = cache();
  if (auto it = c.clips.find(file); it != c.clips.end()) return it->second;
  std::string key(file);
  auto clip = std::make_shared<AudioClip>();
  clip->file = key;
  // A clip is content: a path out of the content folder plays nothing, as
  // a missing one does, and its file is never opened.
  std::string why;
  const std::string path = c.project.assetFile(key, why);
  std::string error;
  if (path.empty()) {
    Log::error("sound clip \"" + key + "\" " + why + "; it stays silent");
  } else if (!readWav(path, *clip, error)) {
    Log::error("sound clip \"" + key + "\" (" + path + "): " + error + "; it stays silent");
    clip->samples.clear();
  }
  c.clips.emplace(key, clip);
  return clip;
}

void AudioClips::setContentRoot(std::string root) { cache().project.contentRoot = std::move(root); }
void AudioClips::clear() { cache().clips.clear(); }

}  // namespace prowl
