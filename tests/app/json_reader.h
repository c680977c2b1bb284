// A small strict JSON reader for checking what the program writes. It
// throws on anything that is not valid JSON, so a test reading a dump also
// checks that the dump is well formed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace prowl::test {

// One parsed value. Arrays and objects sit behind shared_ptr, so copying a Json shares its
// container instead of cloning the tree. The accessors below throw std::bad_variant_access when
// the value is of another kind, so a test that expects the wrong type fails instead of reading a
// default.
struct Json {
  using Array = std::vector<Json>;
  using Object = std::map<std::string, Json>;
  std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<Array>, std::shared_ptr<Object>> v;

  [[nodiscard]] bool isNull() const { return std::holds_alternative<std::nullptr_t>(v); }
  [[nodiscard]] bool boolean() const { return std::get<bool>(v); }
  [[nodiscard]] double number() const { return std::get<double>(v); }
  [[nodiscard]] const std::string& str() const { return std::get<std::string>(v); }
  [[nodiscard]] const Array& array() const { return *std::get<std::shared_ptr<Array>>(v); }
  [[nodiscard]] const Object& object() const { return *std::get<std::shared_ptr<Object>>(v); }
  [[nodiscard]] bool has(const std::string& k) const { return object().count(k) != 0; }
  // Unlike std::map's own operator[], a missing key throws and nothing is inserted. A chain such
  // as j["quality"]["name"] therefore stops at the first key that is absent.
  const Json& operator[](const std::string& k) const {
    auto it = object().find(k);
    if (it == object().end()) throw std::runtime_error("no key \"" + k + "\"");
    return it->second;
  }
};

class JsonReader {
 public:
  // The text must hold exactly one value: whitespace around it is accepted, anything else after it
  // is an error. The result owns its strings, so `text` need only outlive the call.
  static Json parse(std::string_view text) {
    JsonReader r(text);
    Json j = r.value();
    r.space();
    if (r.i_ != text.size()) r.fail("text after the value");
    return j;
  }

 private:
  explicit JsonReader(std::string_view t) : t_(t) {}

  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("bad JSON at byte " + std::to_string(i_) + ": " + what);
  }
  void space() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r' || t_[i_] == '\t')) ++i_;
  }
  // Skips whitespace first, and keeps it skipped even when `c` is not there. Use it between
  // tokens, not inside a string or number.
  bool eat(char c) {
    space();
    if (i_ < t_.size() && t_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!eat(c)) fail(std::string("expected '") + c + "'");
  }
  bool word(std::string_view w) {
    if (t_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }

  // Recursive descent, choosing by the first byte. Whatever matches no other kind goes to
  // number(), whose "expected a digit" then reports stray characters too.
  Json value() {
    space();
    if (i_ >= t_.size()) fail("unexpected end");
    const char c = t_[i_];
    if (c == '{') {
      ++i_;
      auto obj = std::make_shared<Json::Object>();
      // The empty object is settled before the loop, so a comma must be followed by another
      // member: {"a":1,} fails in string(), which finds '}' where a quote should be.
      if (!eat('}')) {
        do {
          space();
          std::string k = string();
          expect(':');
          // emplace leaves an existing entry alone and reports false, which turns a repeated key
          // into an error rather than a silently dropped value.
          if (!obj->emplace(k, value()).second) fail("duplicate key " + k);
        } while (eat(','));
        expect('}');
      }
      return Json{obj};
    }
    if (c == '[') {
      ++i_;
      auto arr = std::make_shared<Json::Array>();
      if (!eat(']')) {
        do arr->push_back(value());
        while (eat(','));
        expect(']');
      }
      return Json{arr};
    }
    if (c == '"') return Json{string()};
    if (word("true")) return Json{true};
    if (word("false")) return Json{false};
    if (word("null")) return Json{nullptr};
    return Json{number()};
  }

  // Walks the JSON grammar by hand because std::stod alone would also take forms such as "inf" or
  // hex. A leading zero stands alone: for "01" this returns 0 and the leftover 1 makes parse()
  // fail.
  double number() {
    const std::size_t start = i_;
    if (i_ < t_.size() && t_[i_] == '-') ++i_;
    auto digits = [&] {
      const std::size_t d = i_;
      while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
      if (i_ == d) fail("expected a digit");
    };
    if (i_ < t_.size() && t_[i_] == '0')
      ++i_;
    else
      digits();
    if (i_ < t_.size() && t_[i_] == '.') {
      ++i_;
      digits();
    }
    if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
      ++i_;
      if (i_ < t_.size() && (t_[i_] == '+' || t_[i_] == '-')) ++i_;
      digits();
    }
    return std::stod(std::string(t_.substr(start, i_ - start)));
  }

  // Reads four hex digits, most significant first: "20ac" gives 0x20AC. The length check up front
  // lets the loop index without further tests.
  unsigned hex4() {
    if (i_ + 4 > t_.size()) fail("short \\u escape");
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = t_[i_++];
      v <<= 4;
      if (h >= '0' && h <= '9')
        v |= static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f')
        v |= static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        v |= static_cast<unsigned>(h - 'A' + 10);
      else
        fail("bad hex digit");
    }
    return v;
  }

  // Appends the code point as one to four bytes: 0x20AC takes the third branch and becomes E2 82
  // AC. Surrogates do not arrive here, since string() joins or rejects them first.
  static void utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::string string() {
    if (i_ >= t_.size() || t_[i_] != '"') fail("expected a string");
    ++i_;
    std::string out;
    while (true) {
      if (i_ >= t_.size()) fail("unterminated string");
      // Unsigned, so that bytes from 0x80 up are not negative and do not trip the control
      // character test below. They are copied unchanged, which lets a test compare the exact bytes
      // written.
      const auto c = static_cast<unsigned char>(t_[i_++]);
      if (c == '"') return out;
      if (c < 0x20) fail("raw control character in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (i_ >= t_.size()) fail("unterminated escape");
      const char e = t_[i_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned cp = hex4();
          if (cp >= 0xD800 && cp < 0xDC00) {
            if (!word("\\u")) fail("lone high surrogate");
            const unsigned lo = hex4();
            if (lo < 0xDC00 || lo > 0xDFFF) fail("bad low surrogate");
            // Each half carries ten bits: D83D and DC3E give 0x10000 + 0xF400 + 0x3E = 0x1F43E.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            fail("lone low surrogate");
          }
          utf8(out, cp);
          break;
        }
        default:
          fail("bad escape");
      }
    }
  }

  std::string_view t_;
  // Index of the next unread byte, at most t_.size(); fail() reports it as the position of the
  // error.
  std::size_t i_ = 0;
};

}  // namespace prowl::test
