// Screenshot file names and PNG encoding, apart from any window so they can
// be checked on their own.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prowl {

// "dd.mm.hh.mm.ss": day of month, minute, 12-hour clock hour (01..12),
// minute, second. The level designers' screenshots have always been named
// this way, month-less and with the minute twice, so names stay as they are.
std::string screenshotTimestamp(const std::tm& local);

// prefix + timestamp + ".png". Nothing when the prefix could lead out of the
// screenshot folder (a path separator or "..").
std::optional<std::string> screenshotFileName(std::string_view prefix, const std::tm& local);

// Whether a bare file name stays inside its folder.
bool safeFileName(std::string_view name);

// folder/name, or folder/"<stem>-<n><ext>" with the smallest n from 1 that is
// not taken, so an existing file is never overwritten.
std::filesystem::path freeScreenshotPath(const std::filesystem::path& folder, std::string_view name);

// An uncompressed (stored-deflate) 8-bit RGBA PNG.
std::vector<std::uint8_t> encodePng(int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace prowl
