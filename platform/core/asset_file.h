// The files the game reads besides its scenes, prefabs and project: fonts,
// sound clips, terrain heights, textures, body looks, rig clips and
// animation controllers. Every loader reads through here, and `validate`
// checks against the same table, so a file either side accepts the other
// accepts too.
//
// Only a regular file is read (a FIFO, a device or a folder is refused
// without blocking), and each kind has a size cap far above anything
// shipped, so a hostile file costs a clear error and no memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace prowl {

enum class AssetKind { Font, Sound, Heights, Texture, Look, Clips, Controller };

// The most bytes a file of `kind` may have.
[[nodiscard]] std::size_t assetCap(AssetKind kind);
// What the kind is called in messages ("font", "sound clip", ...).
[[nodiscard]] const char* assetKindName(AssetKind kind);

// The most pixels on either side of a decoded texture; the header is
// checked against it before any pixel is unpacked.
inline constexpr int kMaxTextureSide = 4096;

// The first test a texture's bytes meet, on its header alone: a PNG
// signature, and an image header of at most kMaxTextureSide on each side.
// False with `error` ("not a PNG image", "declares 16384 x 16384 pixels,
// more than 4096 on a side") otherwise.
bool textureHeaderAcceptable(std::string_view head, std::string& error);

// Reads `path` whole into `bytes`; false with a reason fit to follow
// "file: " ("no such file", "not a regular file but a FIFO", "larger than
// 16 MiB, the most a texture may have") on any fault.
bool readAsset(const std::string& path, AssetKind kind, std::string& bytes, std::string& error);

// What `validate` asks without reading the whole file: true when `path` is
// missing (a missing asset is allowed for) or a regular file within the
// cap (and, for a texture, with a header that passes); false with a reason
// otherwise.
bool assetFileAcceptable(const std::string& path, AssetKind kind, std::string& error);

}  // namespace prowl
