// Line-at-a-time output to a file descriptor, for the program's message
// stream (stderr). The standard error stream is unbuffered, and through it a
// long report goes out one byte per system call; this buffer gathers each
// line and hands it to the descriptor in one write, so a file with thousands
// of faults is listed at the speed of its text and one program's lines never
// interleave with another's mid-line.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <streambuf>
#include <string>

namespace prowl {

class LineOutput final : public std::streambuf {
 public:
  explicit LineOutput(int fd);
  ~LineOutput() override;
  LineOutput(const LineOutput&) = delete;
  LineOutput& operator=(const LineOutput&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  // Writes every complete line; a part line waits for its end.
  int sync() override;

 private:
  // Writes the first `count` bytes held, retrying short writes.
  void emit(std::size_t count);
  void emitLines();

  int fd_;
  std::string held_;
};

// Puts a LineOutput under a stream (std::cerr) for as long as it lives,
// giving the stream its own buffer back, with the last part line written,
// when it ends.
class LineOutputFor {
 public:
  LineOutputFor(std::ostream& stream, int fd);
  ~LineOutputFor();
  LineOutputFor(const LineOutputFor&) = delete;
  LineOutputFor& operator=(const LineOutputFor&) = delete;

 private:
  std::ostream& stream_;
  LineOutput buffer_;
  std::streambuf* previous_;
};

}  // namespace prowl
