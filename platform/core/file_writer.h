// Whole-file writes that a reader sees as the old file or the complete new
// one, and that never go through a link or over anything but a regular file.
//
// Every file the program writes of its own (run dumps, recordings, captures,
// caches) goes through here. The data goes to a temporary with a random name
// created exclusively in the target's folder, is flushed to the disk and then
// renamed over the target. A target that exists and is a link, a device, a
// FIFO, a folder or a file of another user is refused, as is any file named
// in `protect` (the preference store and its companion files): a dump
// pointed at the store must not wipe a player's progress. The folders on the
// way to the target are taken as the system resolves them; only the target
// itself is never a link.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace prowl {

struct FileWriteRules {
  // Keep an existing target rather than replace it (captures never overwrite
  // an earlier picture); the write then fails with "exists".
  bool replace = true;
  // Files that must never be the target, each with its -wal, -shm and
  // -journal companions; compared by identity and by name.
  std::vector<std::filesystem::path> protect;
};

class FileWriter {
 public:
  FileWriter() = default;
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Checks the target and creates the temporary. False with error() set
  // when the target may not be written or the temporary cannot be made.
  bool open(const std::filesystem::path& target, const FileWriteRules& rules = {});
  // Appends to the temporary; false (with error()) once any write failed.
  bool write(const void* data, std::size_t size);
  // Flushes, checks the target again and renames the temporary over it.
  // After a failure the temporary is gone and the target untouched.
  bool commit();
  // Drops the temporary; the target is untouched.
  void abandon();

  // "<what> <path>: <reason>", the reason in the system's words (no space
  // left on device, read-only file system, file name too long).
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& what, const std::filesystem::path& path, int code);

  std::filesystem::path target_;
  std::filesystem::path temp_;
  FileWriteRules rules_;
  int fd_ = -1;
  std::string error_;
};

// open + write + commit of a whole text. False with `error` set.
bool writeWholeFile(const std::filesystem::path& target, std::string_view contents, std::string& error,
                    const FileWriteRules& rules = {});

// Why `target` may not be written under `rules`, or empty when it may.
[[nodiscard]] std::string refuseTarget(const std::filesystem::path& target, const FileWriteRules& rules);

}  // namespace prowl
