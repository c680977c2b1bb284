/*
 * Chooses where a screenshot goes and what it is called, and turns RGBA rows into PNG bytes. The
 * naming half consults the environment, the password database and the disk, but creates nothing
 * there. The encoding half is a chain: streamPng pulls one row at a time from a callback, filters
 * and compresses it, and pushes chunks into a sink, whose first refusal ends the work. encodePng
 * runs the same chain from one vector into another.
 */
#include "platform/render/screen_capture.h"

#include <pwd.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace prowl {

namespace {

std::filesystem::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, so `found` is tested as well. The
  // strings it yields lie in `buffer`; the returned path copies the folder before that buffer is
  // gone.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir)
    return found->pw_dir;
  return {};
}

// An XDG variable counts only when it holds an absolute path.
std::filesystem::path absoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return {};
  return value;
}

// The pictures folder as user-dirs.dirs names it: a line
// XDG_PICTURES_DIR="$HOME/Pictures" or ="/absolute/path"; anything else is
// not a folder.
std::filesystem::path picturesFromUserDirs(const std::filesystem::path& home) {
  std::filesystem::path config = absoluteEnv("XDG_CONFIG_HOME");
  if (config.empty()) config = home / ".config";
  std::ifstream in(config / "user-dirs.dirs");
  const std::string key = "XDG_PICTURES_DIR=\"";
  std::string line;
  std::filesystem::path found;
  while (std::getline(in, line)) {
    // A line holding just the key also ends in a quote, the opening one. The size test drops it,
    // because the length computed for `value` would otherwise wrap below zero.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    const std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // "$HOME/Pictures" is cut from index 6, leaving "Pictures"; with its slash kept it would be
    // absolute and the join would discard `home`. "$HOMER/x" fits neither form. The loop runs on
    // after a match, so the last valid line wins.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
      found = home / value.substr(value.size() > 5 ? 6 : 5);
    else if (!value.empty() && value[0] == '/')
      found = value;
  }
  return found;
}

}  // namespace

std::filesystem::path defaultScreenshotFolder() {
  namespace fs = std::filesystem;
  const fs::path home = homeFolder();
  fs::path pictures = absoluteEnv("XDG_PICTURES_DIR");
  if (pictures.empty() && !home.empty()) pictures = picturesFromUserDirs(home);
  // Joining "" gives both sides a trailing slash, so "/home/a" and "/home/a/" compare equal. When
  // the variable itself names the home, user-dirs.dirs is not tried and the data folder is next.
  if (!pictures.empty() && (pictures / "").lexically_normal() != (home / "").lexically_normal())
    return pictures / "Prowl";
  if (fs::path data = absoluteEnv("XDG_DATA_HOME"); !data.empty()) return data / "prowl" / "screenshots";
  if (!home.empty()) return home / ".local" / "share" / "prowl" / "screenshots";
  return "screenshots";
}

std::string screenshotTimestamp(const std::tm& local) {
  int hour12 = local.tm_hour % 12;
  // Midnight and noon both leave 0 and are written as 12. The 4th at 15:07:09 becomes
  // "04.07.03.07.09".
  if (hour12 == 0) hour12 = 12;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%02d.%02d.%02d", local.tm_mday, local.tm_min, hour12,
                local.tm_min, local.tm_sec);
  return buf;
}

bool safeFileName(std::string_view name) {
  // ".." is refused anywhere in the name, so "a..b" fails too, while an empty name passes.
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

std::optional<std::string> screenshotFileName(std::string_view prefix, const std::tm& local) {
  if (!safeFileName(prefix)) return std::nullopt;
  return std::string(prefix) + screenshotTimestamp(local) + ".png";
}

std::filesystem::path freeScreenshotPath(const std::filesystem::path& folder, std::string_view name) {
  std::filesystem::path candidate = folder / std::string(name);
  std::error_code ec;
  // symlink_status looks at the entry itself, so a link whose target is gone still counts as
  // taken.
  if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) return candidate;
  const std::filesystem::path bare(std::string{name});
  // Only the last dot starts the extension, so "04.07.03.07.09.png" is followed by
  // "04.07.03.07.09-1.png".
  const std::string stem = bare.stem().string();
  const std::string ext = bare.extension().string();
  for (int n = 1;; ++n) {
    candidate = folder / (stem + "-" + std::to_string(n) + ext);
    if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) return candidate;
  }
}

namespace {

// PNG stores integers with the highest byte first, whatever the machine's order: 300 becomes 0, 0,
// 1, 44.
void put32(std::uint8_t* out, std::uint32_t v) {
  out[0] = static_cast<std::uint8_t>(v >> 24);
  out[1] = static_cast<std::uint8_t>(v >> 16);
  out[2] = static_cast<std::uint8_t>(v >> 8);
  out[3] = static_cast<std::uint8_t>(v);
}

bool chunk(const PngSink& sink, const char* type, const std::uint8_t* body, std::size_t n) {
  std::array<std::uint8_t, 8> head{};
  put32(head.data(), static_cast<std::uint32_t>(n));
  std::memcpy(head.data() + 4, type, 4);
  uLong crc = ::crc32(0L, head.data() + 4, 4);
  // The checksum covers the type and the body but not the length. For a null buffer zlib's crc32
  // returns its starting value, which would lose the type already summed, so the bodiless IEND
  // skips this call.
  if (n > 0) crc = ::crc32(crc, body, static_cast<uInt>(n));
  std::array<std::uint8_t, 4> tail{};
  put32(tail.data(), static_cast<std::uint32_t>(crc));
  return sink(head.data(), head.size()) && (n == 0 || sink(body, n)) && sink(tail.data(), tail.size());
}

}  // namespace

bool streamPng(int width, int height, const PngRows& rowAt, const PngSink& sink) {
  if (width <= 0 || height <= 0) return false;
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!sink(kSignature, sizeof kSignature)) return false;
  std::array<std::uint8_t, 13> header{};
  put32(header.data(), static_cast<std::uint32_t>(width));
  put32(header.data() + 4, static_cast<std::uint32_t>(height));
  header[8] = 8;  // 8-bit RGBA, no interlace
  header[9] = 6;
  if (!chunk(sink, "IHDR", header.data(), header.size())) return false;

  // Rows go through the compressor one at a time, so a capture many times
  // the screen's size never needs a second copy of itself in memory. The
  // fastest level: a hitch in play costs more than a larger file.
  z_stream z{};
  if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return false;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> filtered(row + 1);
  std::vector<std::uint8_t> out(1 << 16);
  bool ok = true;
  // Runs the compressor until it leaves room in `out`; a full buffer may mean more is waiting. If
  // the output ended exactly at the buffer's end, the extra call yields nothing and no empty chunk
  // is sent. Its Z_BUF_ERROR is harmless, so only Z_STREAM_ERROR counts as failure.
  auto drain = [&](int flush) {
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      const int rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) return false;
      const std::size_t n = out.size() - z.avail_out;
      if (n > 0 && !chunk(sink, "IDAT", out.data(), n)) return false;
    } while (z.avail_out == 0);
    return true;
  };
  for (int y = 0; ok && y < height; ++y) {
    // Filter "sub": each byte minus the one a pixel to its left, which
    // makes flat sky and panels compress to almost nothing.
    const std::uint8_t* p = rowAt(y);
    // Each row starts with its filter number. Differences wrap modulo 256, so 5 after 10 is stored
    // as 251. The row is consumed before the next rowAt call, so the callback may reuse one
    // buffer.
    filtered[0] = 1;
    for (std::size_t i = 0; i < row; ++i)
      filtered[i + 1] = static_cast<std::uint8_t>(p[i] - (i >= 4 ? p[i - 4] : 0));
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(filtered.size());
    ok = drain(Z_NO_FLUSH);
  }
  // A refusal skips the final flush but still reaches deflateEnd, which frees the compressor's
  // memory.
  ok = ok && drain(Z_FINISH);
  deflateEnd(&z);
  return ok && chunk(sink, "IEND", nullptr, 0);
}

std::vector<std::uint8_t> encodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> out;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  // Extra bytes past the last row are accepted and ignored.
  if (rgba.size() < row * static_cast<std::size_t>(height)) return out;
  streamPng(
      width, height, [&](int y) { return rgba.data() + static_cast<std::size_t>(y) * row; },
      [&](const std::uint8_t* data, std::size_t n) {
        out.insert(out.end(), data, data + n);
        return true;
      });
  return out;
}

}  // namespace prowl
