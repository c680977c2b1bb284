#include "platform/core/asset_file.h"

#include <sys/stat.h>

#include <cerrno>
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

bool readAsset(const std::string& path, AssetKind kind, std::string& bytes, std::string& error) {
  if (readRegularFile(path, assetCap(kind), bytes, error)) return true;
  if (error.rfind("larger than", 0) == 0) error = capText(kind);
  bytes.clear();
  return false;
}

bool assetFileAcceptable(const std::string& path, AssetKind kind, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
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
  return true;
}

}  // namespace prowl
