/*
 * Fills a temporary beside the target and gives it the target's name in one step at the end. The
 * calls go open, write as often as needed, then commit, with fd_ and temp_ recording how far that
 * got. After a failure abandon has closed and deleted the temporary, so later write and commit
 * calls return false and the first message stands. refuseTarget judges the target in open and
 * again in commit, under the rules copied in open.
 */
#include "platform/core/file_writer.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace prowl {
namespace fs = std::filesystem;

namespace {

std::string reason(int code) { return std::generic_category().message(code); }

// A bare name such as "a.txt" has an empty parent path, which cannot be opened as a folder, so it
// becomes ".".
fs::path folderOf(const fs::path& target) {
  return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// The same folder however it was written, so that "a/../store" and "store"
// compare equal; links in the folder part are followed, as the system does.
fs::path spelledOut(const fs::path& file) {
  std::error_code ec;
  // Only the folder part is resolved; the last name is joined back as written, so a link there is
  // not followed.
  fs::path folder = fs::weakly_canonical(fs::absolute(folderOf(file), ec), ec);
  if (ec) folder = fs::absolute(folderOf(file), ec).lexically_normal();
  return folder / file.filename();
}

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// found is null when the target does not exist yet. Names alone decide then, so with "store.db"
// protected a new "store.db-wal" is still refused. For an existing target the device and inode
// numbers also catch a hard link to a protected file.
std::string protectedBy(const fs::path& target, const struct stat* found, const FileWriteRules& rules) {
  const fs::path name = spelledOut(target);
  for (const fs::path& file : rules.protect) {
    if (file.empty()) continue;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      fs::path guarded = file;
      guarded += suffix;
      struct stat st {};
      const bool same = found && ::stat(guarded.c_str(), &st) == 0 && st.st_dev == found->st_dev &&
                        st.st_ino == found->st_ino;
      if (same || spelledOut(guarded) == name)
        return "is " +
               (*suffix ? "a file of the preference store " + file.string() : "the preference store") +
               "; that is never overwritten";
    }
  }
  return {};
}

std::string randomHex() {
  std::uint64_t bits = 0;
#ifdef __EMSCRIPTEN__
  // The browser's random source, through the C library.
  if (::getentropy(&bits, sizeof bits) != 0)
#else
  if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits))
#endif
    bits = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
           static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&bits));
  // Sixteen digits and the terminator; zero padding keeps the length fixed, so 255 gives
  // "00000000000000ff".
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

// The new name is an entry in the folder, which needs its own flush to last through a crash.
// Errors are ignored, as the file is already in place by then.
void syncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string refuseTarget(const fs::path& target, const FileWriteRules& rules) {
  const fs::path name = target.filename();
  if (name.empty() || name == "." || name == "..") return "names a folder, not a file";
  struct stat st {};
  // lstat reports on a link itself, where stat would report on what it points to.
  if (::lstat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return "cannot be looked up (" + reason(errno) + ")";
    return protectedBy(target, nullptr, rules);
  }
  if (S_ISLNK(st.st_mode)) return "is a link; it is never followed or replaced";
  if (!S_ISREG(st.st_mode))
    return std::string("is ") + kindOf(st.st_mode) + "; only a regular file is replaced";
  if (st.st_uid != ::geteuid()) return "belongs to another user";
  if (std::string why = protectedBy(target, &st, rules); !why.empty()) return why;
  if (!rules.replace) return "exists";
  return {};
}

FileWriter::~FileWriter() { abandon(); }

// The message is built before abandon runs, and code holds the error by value, since close and
// unlink may change errno.
bool FileWriter::fail(const std::string& what, const fs::path& path, int code) {
  error_ = what + " " + path.string() + ": " + reason(code);
  abandon();
  return false;
}

bool FileWriter::open(const fs::path& target, const FileWriteRules& rules) {
  abandon();
  error_.clear();
  target_ = target;
  rules_ = rules;
  if (std::string why = refuseTarget(target, rules); !why.empty()) {
    error_ = "will not write " + target.string() + ": it " + why;
    return false;
  }
  const fs::path folder = folderOf(target);
  for (int attempt = 0; attempt < 16; ++attempt) {
    // Appended, not prepended: GCC 12 at -O3 takes `"." + std::string` for an
    // overlapping copy (-Wrestrict).
    std::string name(1, '.');
    // With the name cut to 40 bytes the temporary's name has at most 62: two dots, 16 digits and
    // ".tmp" are added.
    name += target.filename().string().substr(0, 40);
    name += '.';
    name += randomHex();
    name += ".tmp";
    fs::path temp = folder / name;
    fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      temp_ = std::move(temp);
      return true;
    }
    // Only a name already taken is worth another random one.
    if (errno != EEXIST) return fail("cannot create a file in", folder, errno);
  }
  return fail("cannot create a file in", folder, EEXIST);
}

bool FileWriter::write(const void* data, std::size_t size) {
  if (fd_ < 0) return false;
  const auto* bytes = static_cast<const char*>(data);
  // The system may take fewer bytes than asked: if 6 of 10 are written, the next round starts at
  // byte 6 with 4 left.
  while (size > 0) {
    const ssize_t n = ::write(fd_, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write", target_, errno);
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool FileWriter::commit() {
  if (fd_ < 0) return false;
  // Flushed before the rename, or a crash could leave the new name on empty data.
  if (::fsync(fd_) != 0) return fail("cannot write", target_, errno);
  // fd_ is cleared before the close, so that abandon after a failed close does not close the same
  // number twice.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail("cannot write", target_, errno);
  // The target may have been swapped for a link or a device since open().
  if (std::string why = refuseTarget(target_, rules_); !why.empty()) {
    error_ = "will not write " + target_.string() + ": it " + why;
    abandon();
    return false;
  }
  if (rules_.replace) {
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail("cannot write", target_, errno);
  } else {
    // A hard link fails on an existing name instead of replacing it.
    if (::link(temp_.c_str(), target_.c_str()) != 0) return fail("cannot write", target_, errno);
    ::unlink(temp_.c_str());
  }
  // The temporary name is gone by now; clearing it leaves the destructor's abandon nothing to
  // delete.
  temp_.clear();
  syncFolder(folderOf(target_));
  return true;
}

void FileWriter::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool writeWholeFile(const fs::path& target, std::string_view contents, std::string& error,
                    const FileWriteRules& rules) {
  FileWriter writer;
  const bool ok =
      writer.open(target, rules) && writer.write(contents.data(), contents.size()) && writer.commit();
  if (!ok) error = writer.error();
  return ok;
}

}  // namespace prowl
