/*
 * Gathers bytes in held_ and passes them to the descriptor in whole lines. Single characters and
 * strings both enter through xsputn, a stream flush arrives at sync, and the destructor emits what
 * is left.
 */
#include "platform/core/line_output.h"

#include <unistd.h>

#include <cerrno>
#include <ostream>

namespace prowl {
namespace {

// A line longer than this goes out in pieces rather than waiting in memory.
constexpr std::size_t kMaxHeld = std::size_t{64} * 1024;

}  // namespace

LineOutput::LineOutput(int fd) : fd_(fd) {}

LineOutput::~LineOutput() { emit(held_.size()); }

LineOutput::int_type LineOutput::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  xsputn(&ch, 1);
  return c;
}

std::streamsize LineOutput::xsputn(const char* s, std::streamsize n) {
  held_.append(s, static_cast<std::size_t>(n));
  if (held_.size() >= kMaxHeld) emitLines();
  // Still full here means a part line of 64 KiB or more, so it goes out unfinished.
  if (held_.size() >= kMaxHeld) emit(held_.size());
  return n;
}

int LineOutput::sync() {
  emitLines();
  return 0;
}

void LineOutput::emitLines() {
  const std::size_t end = held_.rfind('\n');
  if (end != std::string::npos) emit(end + 1);
}

void LineOutput::emit(std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, held_.data() + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A closed or full message stream loses messages, never the game.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Drops all count bytes even if writing broke off, so a dead descriptor cannot make held_ grow.
  held_.erase(0, count);
}

LineOutputFor::LineOutputFor(std::ostream& stream, int fd)
    : stream_(stream), buffer_(fd), previous_(stream.rdbuf(&buffer_)) {}

// The stream gets its old buffer back before buffer_ is destroyed, which then writes the last part
// line.
LineOutputFor::~LineOutputFor() {
  stream_.flush();
  stream_.rdbuf(previous_);
}

}  // namespace prowl
