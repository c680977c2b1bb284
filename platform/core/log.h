// Engine log: the one place diagnostic lines go.
//
// Plain message lines appear exactly as the game writes them ("gameisover");
// warnings and errors carry a "warning: " / "error: " prefix on stderr. Every
// line is also kept in memory so tests and the run dump can read what was said.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace prowl {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void info(std::string_view text);
  static void warn(std::string_view text);
  static void error(std::string_view text);
  static void write(LogLevel level, std::string_view text);

  // Lines kept since start or the last clear(), oldest first (at most the
  // last 20,000 or so: older ones are dropped in halves).
  [[nodiscard]] static const std::vector<LogLine>& lines();
  static void clear();
  // Whether lines are echoed to stderr (on by default; tests turn it off).
  static void setEcho(bool echo);
  // True when any kept line, at any level, equals text exactly.
  [[nodiscard]] static bool contains(std::string_view text);
  // True when any kept line contains the fragment.
  [[nodiscard]] static bool mentions(std::string_view fragment);
};

}  // namespace prowl
