// A small streaming JSON writer for reports and dumps.
//
// Strings are written as valid JSON whatever bytes they hold: quotes,
// backslashes and control characters are escaped, and bytes that are not
// valid UTF-8 become U+FFFD, so a log line with stray bytes cannot break the
// file. Non-finite numbers are written as null, since JSON has no spelling
// for them. Misuse (a value where a key is due, closing what was not opened)
// throws std::logic_error: it is a bug in the caller, not bad data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prowl {

class JsonWriter {
 public:
  // Pretty output puts every member and element on its own line.
  explicit JsonWriter(bool pretty = true) : pretty_(pretty) {}

  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  JsonWriter& key(std::string_view name);

  JsonWriter& value(std::string_view s);
  JsonWriter& value(const char* s) { return value(std::string_view(s)); }
  JsonWriter& value(const std::string& s) { return value(std::string_view(s)); }
  JsonWriter& value(bool b);
  JsonWriter& value(int i) { return value(static_cast<std::int64_t>(i)); }
  JsonWriter& value(std::int64_t i);
  JsonWriter& value(std::uint64_t u);
  JsonWriter& value(double d);
  // The shortest text that reads back as the same float, so 0.1f is 0.1.
  JsonWriter& value(float f);
  JsonWriter& null();
  // A value that is already JSON text, such as a finished writer's str(); it
  // is trusted as it is.
  JsonWriter& raw(std::string_view json);

  template <class T>
  JsonWriter& field(std::string_view name, const T& v) {
    key(name);
    return value(v);
  }

  // A writer whose pretty output lines up when its text is passed to raw()
  // at this writer's current position.
  [[nodiscard]] JsonWriter nested() const;
  // True once exactly one top-level value has been written and closed.
  [[nodiscard]] bool complete() const { return done_ && stack_.empty(); }
  [[nodiscard]] const std::string& str() const { return out_; }

 private:
  enum class Frame : std::uint8_t { Object, Array };
  void beforeValue();
  void newline(std::size_t depth);

  std::string out_;
  std::vector<Frame> stack_;
  std::vector<bool> empty_;  // per open frame: nothing written into it yet
  bool pretty_;
  bool keyPending_ = false;
  bool done_ = false;
  std::size_t baseIndent_ = 0;
};

// s as a JSON string literal, quotes included.
std::string jsonQuote(std::string_view s);

}  // namespace prowl
