// Reading a whole input file (scene, prefab, project, controller, run
// script) safely: only a regular file is read, so a FIFO without a writer
// cannot block the game and a device cannot feed it without end, and a
// size limit keeps a huge file from filling memory.
#pragma once

#include <cstddef>
#include <string>

namespace prowl {

// The limit of a hand-written text file; the largest shipped scene is a
// small fraction of it.
inline constexpr std::size_t kMaxTextFileBytes = std::size_t{64} << 20;

// Reads `path` into `text`. False with a reason fit to follow "file: "
// ("no such file", "not a regular file but a FIFO", "larger than 64 MiB",
// "cannot read it: Permission denied") on any fault.
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error);

}  // namespace prowl
