// The text file a terrain takes its heights from: whitespace-separated
// numbers, row by row. Read through the asset reader (a regular file within
// the heights file's cap) and parsed without a stream, so a hostile file
// ends in an error line and a flat terrain, never a hang or a huge buffer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace prowl {

// Parses `text` into exactly `want` heights. False with `error` ("has
// something other than a number after 12 heights", "has 5 heights, ... need
// 9") otherwise; `out` then holds nothing.
bool parseHeights(std::string_view text, std::size_t want, std::vector<float>& out, std::string& error);

// Reads and parses the file at `path` the same way.
bool readHeightsFile(const std::string& path, std::size_t want, std::vector<float>& out, std::string& error);

}  // namespace prowl
