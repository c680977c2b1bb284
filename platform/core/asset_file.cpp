/*
 * Decides which asset files may be read, by their kind: each has a size cap, and a texture must
 * also declare acceptable dimensions in its PNG header. readAsset loads the bytes under the cap,
 * while assetFileAcceptable judges a file without loading it, reading at most the first 24 bytes
 * of a texture.
 */
#include "platform/core/asset_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/core/file_read.h"

namespace prowl {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

std::string capText(AssetKind kind) {
  return "larger than " + std::to_string(assetCap(kind) / kMiB) + " MiB, the most a " + assetKindName(kind) +
         " may have";
}

}  // namespace

std::size_t assetCap(AssetKind kind) {
  switch (kind) {
    case AssetKind::Font:
      return 32 * kMiB;
    case AssetKind::Sound:
      // Six minutes of 16-bit stereo at 44.1 kHz.
      return 64 * kMiB;
    case AssetKind::Heights:
      // The finest terrain (1025 x 1025 samples) written at twenty
      // characters a height still fits.
      return 32 * kMiB;
    case AssetKind::Texture:
      return 16 * kMiB;
    case AssetKind::Look:
    case AssetKind::Clips:
    case AssetKind::Controller:
      return 8 * kMiB;
  }
  // A value outside the enum gets no allowance, so a file with any content is over its cap.
  return 0;
}

const char* assetKindName(AssetKind kind) {
  switch (kind) {
    case AssetKind::Font:
      return "font";
    case AssetKind::Sound:
      return "sound clip";
    case AssetKind::Heights:
      return "heights file";
    case AssetKind::Texture:
      return "texture";
    case AssetKind::Look:
      return "look file";
    case AssetKind::Clips:
      return "clip file";
    case AssetKind::Controller:
      return "animation controller";
  }
  return "file";
}

// Needs just the first 24 bytes: 8 of signature, 4 of length, 4 of chunk type, then width and
// height. No pixels are decoded.
bool textureHeaderAcceptable(std::string_view head, std::string& error) {
  constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  if (head.substr(0, kSignature.size()) != kSignature) {
    error = "not a PNG image";
    return false;
  }
  // The first chunk is the image header: length 13, "IHDR", width, height.
  if (head.size() < 24 || head.substr(12, 4) != "IHDR") {
    error = "a damaged image: it has no image header";
    return false;
  }
  // PNG numbers are big-endian: 00 00 04 00 is 1024. The cast keeps bytes above 127 from being
  // sign-extended.
  auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(head[at + i]);
    return v;
  };
  const std::uint32_t w = be32(16), h = be32(20);
  if (w == 0 || h == 0 || w > kMaxTextureSide || h > kMaxTextureSide) {
    error = "declares " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " +
            std::to_string(kMaxTextureSide) + " on a side";
    return false;
  }
  return true;
}

bool readAsset(const std::string& path, AssetKind kind, std::string& bytes, std::string& error) {
  if (readRegularFile(path, assetCap(kind), bytes, error)) return true;
  // This depends on the reader's message starting with these words; other faults pass through
  // unchanged.
  if (error.rfind("larger than", 0) == 0) error = capText(kind);
  bytes.clear();
  return false;
}

bool assetFileAcceptable(const std::string& path, AssetKind kind, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Nothing at the path is not a fault here; only something that exists is refused.
    if (errno == ENOENT || errno == ENOTDIR) return true;
    error = std::string("cannot read it: ") + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = "this is a folder, not a file";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error =
        S_ISFIFO(st.st_mode) ? "not a regular file but a FIFO" : "not a regular file (a device or a socket)";
    return false;
  }
  if (static_cast<unsigned long long>(st.st_size) > assetCap(kind)) {
    error = capText(kind);
    return false;
  }
  if (kind != AssetKind::Texture) return true;
  // The path may have changed since stat, so the open must not wait on a FIFO, and fstat checks
  // the type again on the opened file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = std::string("cannot read it: ") + std::strerror(errno);
    return false;
  }
  char head[24];
  ssize_t got = 0;
  struct stat opened {};
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) got = ::read(fd, head, sizeof head);
  ::close(fd);
  // A failed read, or a file no longer regular, leaves an empty header, which is refused as not a
  // PNG.
  return textureHeaderAcceptable(std::string_view(head, got > 0 ? static_cast<std::size_t>(got) : 0), error);
}

}  // namespace prowl
