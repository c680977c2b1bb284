/*
 * Turns PCM WAV files into 16-bit samples and keeps each result, failures included, in one
 * process-wide map keyed by the name as given. A lookup that misses resolves the name against the
 * content root, parses the file and stores the clip, so later calls share the same object without
 * touching the disk. Set the root before the first lookup: changing it does not re-read clips
 * already stored.
 */
#include "platform/audio/audio_clip.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "platform/core/log.h"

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
  std::string root;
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

}  // namespace

bool readWav(const std::string& path, AudioClip& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the file";
    return false;
  }
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    // The loop condition guarantees pos + 8 fits, so this subtraction cannot wrap.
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
    // RIFF pads odd chunks to an even length: a size of 5 advances 8 + 5 + 1 = 14 bytes.
    pos += 8 + size + (size & 1);
  }
  // A missing "fmt " chunk leaves the zeros from above and fails here too. `out` is written after
  // this check, so a failed read leaves it untouched.
  if (format != 1 || (bits != 16 && bits != 8) || channels < 1 || channels > 2 || rate <= 0 || !pcm) {
    error = "only 8- or 16-bit PCM WAV with one or two channels is supported";
    return false;
  }
  out.sampleRate = rate;
  out.channels = channels;
  out.samples.clear();
  if (bits == 16) {
    out.samples.resize(pcmBytes / 2);
    for (std::size_t i = 0; i < out.samples.size(); ++i)
      out.samples[i] = static_cast<std::int16_t>(le16(pcm + i * 2));
  } else {
    out.samples.resize(pcmBytes);
    // 8-bit WAV is unsigned with silence at 128: 128 becomes 0, 0 becomes -32768 and 255 becomes
    // 32512.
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
  std::filesystem::path path(key);
  if (path.is_relative() && !c.root.empty()) path = std::filesystem::path(c.root) / path;
  std::string error;
  if (!readWav(path.string(), *clip, error)) {
    Log::error("sound clip \"" + key + "\" (" + path.string() + "): " + error + "; it stays silent");
    clip->samples.clear();
  }
  // Silent clips are stored as well, which is what limits the error to one log line per name until
  // clear().
  c.clips.emplace(key, clip);
  return clip;
}

void AudioClips::setContentRoot(std::string root) { cache().root = std::move(root); }
// Voices still holding a clip keep it alive; the next get() builds a new object.
void AudioClips::clear() { cache().clips.clear(); }

}  // namespace prowl
