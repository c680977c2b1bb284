// Reading a navigation mesh cache file back, and the checks its tile must
// pass before the navigation library may see it.
//
// The header's checksum only says that the bytes are the ones written; it is
// no proof that they are a sound tile (a file can be made, or a writer can go
// wrong, with a right checksum over wrong counts). The navigation library
// trusts every count and index in a tile and reads or writes wherever they
// point, so every one of them is checked here against the data's size and
// against each other first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/nav/navigation.h"

namespace prowl {

// A cache file larger than this is not ours: one tile of the largest level a
// scene file may describe stays far below it.
inline constexpr std::size_t kMostNavMeshCacheBytes = std::size_t{64} << 20;

// Why the cache file at `path` cannot be used for geometry of `key`, or
// empty when it can, with `tile` holding its data. "missing" when there is
// no such file. Only a regular file is read, and nothing there waits.
std::string readNavMeshCache(const std::string& path, std::uint64_t key, std::vector<unsigned char>& tile);

// The same verdict on a cache file's bytes already in memory, for `key`:
// empty, with `tile` holding its data, when they can be used.
std::string parseNavMeshCache(const unsigned char* bytes, std::size_t size, std::uint64_t key,
                              std::vector<unsigned char>& tile);

// Why the bytes are not one sound tile as our own build makes them (ground
// polygons only, no links to other tiles or off-mesh connections), or empty
// when they are.
std::string checkNavMeshTile(const unsigned char* data, std::size_t size);

// FNV-1a, the checksum of a cache file's data.
std::uint64_t navMeshChecksum(const unsigned char* data, std::size_t size);

}  // namespace prowl
