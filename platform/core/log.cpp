#include "platform/core/log.h"

#include <cstdio>

#include "platform/core/text.h"

namespace prowl {
namespace {

// A long run must not grow without bound; the oldest half goes when full.
constexpr std::size_t kKeptLines = 20000;

struct LogState {
  std::vector<LogLine> lines;
  bool echo = true;
};

LogState& state() {
  static LogState s;
  return s;
}

}  // namespace

void Log::info(std::string_view text) { write(LogLevel::Info, text); }
void Log::warn(std::string_view text) { write(LogLevel::Warning, text); }
void Log::error(std::string_view text) { write(LogLevel::Error, text); }

void Log::write(LogLevel level, std::string_view text) {
  LogState& s = state();
  if (s.lines.size() >= kKeptLines) s.lines.erase(s.lines.begin(), s.lines.begin() + kKeptLines / 2);
  s.lines.push_back({level, std::string(text)});
  if (!s.echo) return;
  const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
  // A name from a script or a file may hold terminal controls; the kept
  // line stays as it was, for the tests and the dump.
  if (hasControlCharacters(text)) {
    const std::string shown = printable(text);
    std::fprintf(stderr, "%s%s\n", prefix, shown.c_str());
    return;
  }
  std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
}

const std::vector<LogLine>& Log::lines() { return state().lines; }
void Log::clear() { state().lines.clear(); }
void Log::setEcho(bool echo) { state().echo = echo; }

bool Log::contains(std::string_view text) {
  for (const LogLine& l : state().lines)
    if (l.text == text) return true;
  return false;
}

bool Log::mentions(std::string_view fragment) {
  for (const LogLine& l : state().lines)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace prowl
