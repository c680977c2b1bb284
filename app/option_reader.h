// Reads a command's words the same way for every command: an option takes
// its value as the next word or after '=' (--width=800), a flag takes none,
// an option given twice is refused (which of the two was meant cannot be
// known), and the first fault ends the reading with one message for the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace prowl::app {

class OptionReader {
 public:
  OptionReader(const std::vector<std::string>& args, std::string& error) : args_(args), error_(error) {}

  // Moves to the next word; false after the last.
  bool next();
  // The current option's name, without any "=value".
  [[nodiscard]] const std::string& name() const { return name_; }

  // Each reads the current option; false, with the error set, on a fault.
  bool flag(bool& dst);
  bool value(std::string& dst);
  // A value that may not be empty; `what` names what it must be ("a path").
  bool nonEmpty(std::string& dst, const std::string& what);
  // A whole count; `what` says of what ("frames").
  bool count(std::uint64_t& dst, const std::string& what);
  // A number of seconds of 0 or more ("-0" is refused like any sign).
  bool seconds(double& dst);
  // Frames per second, above 0 and at most kMaxFps.
  bool rate(double& dst);

  // Sets the error and returns false, so callers can `return r.fail(...)`.
  bool fail(std::string message);
  // The current word is no option of this command.
  bool unknown();

 private:
  const std::vector<std::string>& args_;
  std::string& error_;
  std::size_t i_ = 0;
  bool started_ = false;
  std::string name_;
  std::optional<std::string> inline_;
  std::vector<std::string> seen_;
  bool repeated_ = false;
};

// Beyond this a frame is shorter than any clock measures and a default run
// of seconds becomes years of frames.
inline constexpr double kMaxFps = 10000;

// Both take the whole word and nothing else, so "10s" or "1e" is a usage error.
bool parseNumber(const std::string& text, double& out);
bool parseCount(const std::string& text, std::uint64_t& out);
// A number as a person reads it: "1e+20", "60", "0.5".
std::string shortNumber(double value);

}  // namespace prowl::app
