/*
 * Walks a command's words one at a time. next() splits the current word into name and inline value
 * and notes a repeat; the readers for counts, seconds and rates then fetch the text through
 * value(), parse it and check it. A fault goes through fail() into the caller's error string, and
 * the false it returns is the caller's signal to stop.
 */
#include "app/option_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

namespace prowl::app {

bool parseNumber(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // from_chars accepts "inf" and "nan", hence the isfinite test; "10s" fails on ptr but has
  // already put 10 in out, so out means nothing after false.
  return !text.empty() && ec == std::errc() && ptr == end && std::isfinite(out);
}

bool parseCount(const std::string& text, std::uint64_t& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return !text.empty() && ec == std::errc() && ptr == end;
}

std::string shortNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

bool OptionReader::next() {
  // The first call stays on word 0; later ones step on, past a value too if value() moved i_ onto
  // it.
  if (started_) ++i_;
  started_ = true;
  if (i_ >= args_.size()) return false;
  name_ = args_[i_];
  inline_.reset();
  if (name_.rfind("--", 0) == 0) {
    if (const std::size_t eq = name_.find('='); eq != std::string::npos) {
      inline_ = name_.substr(eq + 1);
      name_.resize(eq);
    }
  }
  repeated_ = false;
  if (name_.size() > 1 && name_[0] == '-') {
    // Names are compared without their value, so "--width=800 --width 900" is caught; flag() and
    // value() report it.
    repeated_ = std::find(seen_.begin(), seen_.end(), name_) != seen_.end();
    if (!repeated_) seen_.push_back(name_);
  }
  return true;
}

bool OptionReader::flag(bool& dst) {
  if (repeated_) return fail("option " + name_ + " is given twice");
  // An empty value counts too: "--quiet=" is refused.
  if (inline_) return fail("option " + name_ + " takes no value");
  dst = true;
  return true;
}

bool OptionReader::value(std::string& dst) {
  if (repeated_) return fail("option " + name_ + " is given twice");
  if (inline_) {
    dst = *inline_;
    return true;
  }
  if (i_ + 1 >= args_.size()) return fail("option " + name_ + " needs a value");
  dst = args_[++i_];
  return true;
}

bool OptionReader::nonEmpty(std::string& dst, const std::string& what) {
  if (!value(dst)) return false;
  if (dst.empty()) return fail(name_ + " needs " + what);
  return true;
}

bool OptionReader::count(std::uint64_t& dst, const std::string& what) {
  std::string v;
  if (!value(v)) return false;
  if (!parseCount(v, dst)) return fail(name_ + " needs a whole number of " + what + ", got \"" + v + "\"");
  return true;
}

bool OptionReader::seconds(double& dst) {
  std::string v;
  if (!value(v)) return false;
  // -0 is not below 0, so only signbit catches it.
  if (!parseNumber(v, dst) || dst < 0 || std::signbit(dst))
    return fail(name_ + " needs a number of seconds of 0 or more, got \"" + v + "\"");
  return true;
}

bool OptionReader::rate(double& dst) {
  std::string v;
  if (!value(v)) return false;
  if (!parseNumber(v, dst) || dst <= 0 || dst > kMaxFps)
    return fail(name_ + " needs a number of frames per second above 0 and at most " + shortNumber(kMaxFps) +
                ", got \"" + v + "\"");
  return true;
}

bool OptionReader::fail(std::string message) {
  error_ = std::move(message);
  return false;
}

bool OptionReader::unknown() {
  // Quotes the whole word, "=value" included, so it must run before value() advances i_.
  return fail((args_[i_].rfind('-', 0) == 0 ? "unknown option " : "unexpected argument ") + args_[i_]);
}

}  // namespace prowl::app
