/*
 * Turns a stream of calls into JSON text and checks the order of the calls as it goes. Values and
 * opening brackets pass through beforeValue(), which writes whatever comma and line break the
 * position needs or uses up a pending key. stack_ and empty_ grow and shrink together, one entry
 * per open container, and done_ is set once a top-level value is finished, after which a second is
 * refused. A call in the wrong place throws before it appends anything.
 */
#include "platform/core/json.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace prowl {
namespace {

// Length of the well-formed UTF-8 sequence starting at s[i], or 0.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  // char may be signed, so without the cast bytes from 0x80 up could turn negative and fail the
  // range checks.
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  auto cont = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
    return k < s.size() && byte(k) >= lo && byte(k) <= hi;
  };
  const unsigned b = byte(i);
  if (b < 0x80) return 1;
  // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2. A sequence
  // cut short by the end of s fails in cont() and counts as malformed.
  if (b >= 0xC2 && b <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    // E0 would allow overlong forms, ED the UTF-16 surrogates.
    const unsigned lo = b == 0xE0 ? 0xA0 : 0x80;
    const unsigned hi = b == 0xED ? 0x9F : 0xBF;
    return cont(i + 1, lo, hi) && cont(i + 2) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    const unsigned lo = b == 0xF0 ? 0x90 : 0x80;
    // F4 8F leads up to U+10FFFF, the last code point; anything higher is refused.
    const unsigned hi = b == 0xF4 ? 0x8F : 0xBF;
    return cont(i + 1, lo, hi) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  }
  return 0;
}

void appendQuoted(std::string& out, std::string_view s) {
  static const char* const kHex = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        ++i;
        continue;
      case '\\':
        out += "\\\\";
        ++i;
        continue;
      case '\n':
        out += "\\n";
        ++i;
        continue;
      case '\r':
        out += "\\r";
        ++i;
        continue;
      case '\t':
        out += "\\t";
        ++i;
        continue;
      case '\b':
        out += "\\b";
        ++i;
        continue;
      case '\f':
        out += "\\f";
        ++i;
        continue;
      default:
        break;
    }
    if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      ++i;
      continue;
    }
    const std::size_t n = utf8Length(s, i);
    if (n == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    out.append(s.substr(i, n));
    i += n;
  }
  out += '"';
}

}  // namespace

std::string jsonQuote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  appendQuoted(out, s);
  return out;
}

// depth counts this writer's open containers and baseIndent_ those around it: base 1 and depth 2
// give 6 spaces.
void JsonWriter::newline(std::size_t depth) {
  if (!pretty_) return;
  out_ += '\n';
  out_.append(2 * (baseIndent_ + depth), ' ');
}

// For an object member, key() has already written the comma and line break, so only the pending
// key is cleared; array elements get theirs here.
void JsonWriter::beforeValue() {
  if (stack_.empty()) {
    if (done_) throw std::logic_error("JSON: a second top-level value");
    return;
  }
  if (stack_.back() == Frame::Object) {
    if (!keyPending_) throw std::logic_error("JSON: a value in an object needs a key first");
    keyPending_ = false;
    return;
  }
  if (!empty_.back()) out_ += ',';
  empty_.back() = false;
  newline(stack_.size());
}

JsonWriter& JsonWriter::key(std::string_view name) {
  if (stack_.empty() || stack_.back() != Frame::Object)
    throw std::logic_error("JSON: a key outside an object");
  if (keyPending_) throw std::logic_error("JSON: two keys in a row");
  if (!empty_.back()) out_ += ',';
  empty_.back() = false;
  newline(stack_.size());
  appendQuoted(out_, name);
  out_ += pretty_ ? ": " : ":";
  keyPending_ = true;
  return *this;
}

JsonWriter& JsonWriter::beginObject() {
  beforeValue();
  out_ += '{';
  stack_.push_back(Frame::Object);
  empty_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  beforeValue();
  out_ += '[';
  stack_.push_back(Frame::Array);
  empty_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  // A pending key is refused too, since closing now would leave a name without a value.
  if (stack_.empty() || stack_.back() != Frame::Object || keyPending_)
    throw std::logic_error("JSON: endObject without an open object");
  const bool wasEmpty = empty_.back();
  stack_.pop_back();
  empty_.pop_back();
  // After the pop the stack size is the depth of the line that opened the object, so the brace
  // lines up with it. An empty object stays {} on one line.
  if (!wasEmpty) newline(stack_.size());
  out_ += '}';
  if (stack_.empty()) done_ = true;
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  if (stack_.empty() || stack_.back() != Frame::Array)
    throw std::logic_error("JSON: endArray without an open array");
  const bool wasEmpty = empty_.back();
  stack_.pop_back();
  empty_.pop_back();
  if (!wasEmpty) newline(stack_.size());
  out_ += ']';
  if (stack_.empty()) done_ = true;
  return *this;
}

// The text is not checked, and counts as exactly one value for commas and completion. Numbers,
// booleans and null are written through here too.
JsonWriter& JsonWriter::raw(std::string_view json) {
  beforeValue();
  out_.append(json);
  if (stack_.empty()) done_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view s) {
  beforeValue();
  appendQuoted(out_, s);
  if (stack_.empty()) done_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(bool b) { return raw(b ? "true" : "false"); }
JsonWriter& JsonWriter::null() { return raw("null"); }

JsonWriter& JsonWriter::value(std::int64_t i) {
  // The longest 64-bit integer takes 20 characters, sign included. to_chars adds no terminator, so
  // the length comes from r.ptr.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, i);
  return raw(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

JsonWriter& JsonWriter::value(std::uint64_t u) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, u);
  return raw(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

JsonWriter& JsonWriter::value(double d) {
  if (!std::isfinite(d)) return null();
  // Shortest text that reads back as the same double.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return raw(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

JsonWriter& JsonWriter::value(float f) {
  if (!std::isfinite(f)) return null();
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  return raw(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// The new writer starts with an empty stack, so it builds a complete value of its own; only the
// indent carries over from this one.
JsonWriter JsonWriter::nested() const {
  JsonWriter w(pretty_);
  w.baseIndent_ = baseIndent_ + stack_.size();
  return w;
}

}  // namespace prowl
