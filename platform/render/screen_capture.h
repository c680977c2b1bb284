// Screenshot file names and PNG encoding, apart from any window so they can
// be checked on their own.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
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

// Where a player's screenshots go unless told otherwise: "Prowl" in the
// desktop's pictures folder ($XDG_PICTURES_DIR, else the one named in
// user-dirs.dirs under $XDG_CONFIG_HOME or ~/.config), else "screenshots" in
// the data folder ($XDG_DATA_HOME/prowl, else ~/.local/share/prowl). A
// relative XDG folder, or a pictures folder that is the home itself (the
// desktop's way of saying there is none), is not used. Never the folder the
// program was started in, unless there is no home at all.
std::filesystem::path defaultScreenshotFolder();

// Whether a bare file name stays inside its folder.
bool safeFileName(std::string_view name);

// folder/name, or folder/"<stem>-<n><ext>" with the smallest n from 1 that is
// not taken, so an existing file is never overwritten.
std::filesystem::path freeScreenshotPath(const std::filesystem::path& folder, std::string_view name);

// Where an encoded PNG goes, piece by piece; false stops the encoding.
using PngSink = std::function<bool(const std::uint8_t* data, std::size_t size)>;
// Row y (0 at the top) of the image: width * 4 bytes of RGBA.
using PngRows = std::function<const std::uint8_t*(int y)>;

// An 8-bit RGBA PNG, asking for one row at a time. False when the size is
// not positive, the compressor fails or the sink refuses.
bool streamPng(int width, int height, const PngRows& rowAt, const PngSink& sink);

// The same into memory; empty when `rgba` holds fewer than width * height pixels.
std::vector<std::uint8_t> encodePng(int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace prowl
