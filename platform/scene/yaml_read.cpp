#include "platform/scene/yaml_read.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include <yaml-cpp/depthguard.h>

#include "platform/core/file_read.h"

namespace prowl {

namespace yaml_read {

void FileErrors::add(const YAML::Mark& at, std::string_view field, std::string message) {
  // yaml-cpp's null mark (-1) means "somewhere in the file": say line 1.
  int line = at.line < 0 ? 1 : at.line + 1;
  int column = at.column < 0 ? 1 : at.column + 1;
  out_->push_back({file_, line, column, std::string(field), std::move(message)});
  ++count_;
}

void FileErrors::addFile(std::string message) {
  out_->push_back({file_, 0, 0, "", std::move(message)});
  ++count_;
}

namespace {

// yaml-cpp takes bytes that are not UTF-8, and control characters, into
// names and texts as they are, where they make a name that no path can match
// and no error points at; they are reported here instead, at the first one.
// Columns count characters, as the parser's do.
bool checkText(std::string_view text, FileErrors& errors) {
  int line = 0, column = 0;
  auto at = [&](std::size_t i) {
    YAML::Mark m;
    m.pos = static_cast<int>(i);
    m.line = line;
    m.column = column;
    return m;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    std::uint32_t code = c;
    if (c >= 0x80) {
      // The lead byte gives the length. Length 0 marks a byte that cannot start a character: a
      // continuation byte (0x80 to 0xBF), or 0xC0 and 0xC1, which could only begin overlong forms.
      length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
      bool valid = length > 0 && c < 0xf5 && i + length <= text.size();
      // The mask keeps the lead byte's payload bits, and each further byte adds six. For 0xC3
      // 0xA9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 is 0xE9.
      code = valid ? c & (0x7f >> length) : 0;
      for (std::size_t k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        valid = (next & 0xc0) == 0x80;
        code = (code << 6) | (next & 0x3f);
      }
      // Overlong forms, UTF-16 halves and code points past U+10FFFF.
      valid = valid && !(length == 3 && code < 0x800) &&
              !(length == 4 && (code < 0x10000 || code > 0x10ffff)) && !(code >= 0xd800 && code <= 0xdfff);
      if (!valid) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", c);
        errors.add(at(i), "", std::string("not UTF-8 text: the byte ") + hex + " cannot stand here");
        return false;
      }
    } else if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", c);
      errors.add(at(i), "", std::string("a control character (") + hex + ") is not allowed in a YAML file");
      return false;
    }
    // Only a line feed starts a new line; a carriage return or tab counts as one column. A
    // character of several bytes adds one column, while i moves on by its full length.
    if (c == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
    i += length;
  }
  return true;
}

struct Held {
  std::string text;
  // The text parsed, once it has been, when it read without a fault: the
  // parse and the text's checks are then done once for all readings.
  std::optional<Tree> tree;
};

std::map<std::string, Held, std::less<>>& heldTexts() {
  static std::map<std::string, Held, std::less<>> texts;
  return texts;
}

// The whole file in memory (the parser reads from a buffer);
// false, with the fault reported, when it is missing or cannot be read.
bool readText(const std::string& path, FileErrors& errors, std::string& text,
              std::optional<AssetKind> kind = std::nullopt) {
  if (const auto held = heldTexts().find(path); held != heldTexts().end()) {
    text = held->second.text;
  } else if (std::string error; kind ? !readAsset(path, *kind, text, error)
                                     : !readRegularFile(path, kMaxTextFileBytes, text, error)) {
    errors.addFile(error);
    return false;
  }
  // Old editors end lines with a carriage return alone, which the YAML
  // reader takes for one long line (a whole file then reads as one comment,
  // "empty"); as line ends they mean what a line feed means.
  for (std::size_t r = text.find('\r'); r != std::string::npos; r = text.find('\r', r + 1))
    if (r + 1 == text.size() || text[r + 1] != '\n') text[r] = '\n';
  return checkText(text, errors);
}

}  // namespace

void holdText(const std::string& path, std::string text) { heldTexts()[path] = {std::move(text), {}}; }

void dropHeldTexts() { heldTexts().clear(); }

bool loadFile(const std::string& path, FileErrors& errors, Tree& out) {
  const auto held = heldTexts().find(path);
  if (held != heldTexts().end() && held->second.tree) {
    out = *held->second.tree;
    return true;
  }
  std::string text;
  if (!readText(path, errors, text)) return false;
  try {
    out.parse(text);
  } catch (const YAML::DeepRecursion& e) {
    errors.add(e.mark, "",
               "not valid YAML: nested more than " + std::to_string(e.depth() - 1) + " levels deep");
    return false;
  } catch (const YAML::Exception& e) {
    errors.add(e.mark, "", "not valid YAML: " + e.msg);
    return false;
  }
  if (held != heldTexts().end()) held->second.tree = out;
  return true;
}

bool loadFile(const std::string& path, FileErrors& errors, YAML::Node& out, std::optional<AssetKind> kind) {
  std::string text;
  if (!readText(path, errors, text, kind)) return false;
  try {
    out = loadNodes(text);
  } catch (const YAML::DeepRecursion& e) {
    errors.add(e.mark, "",
               "not valid YAML: nested more than " + std::to_string(e.depth() - 1) + " levels deep");
    return false;
  } catch (const YAML::Exception& e) {
    errors.add(e.mark, "", "not valid YAML: " + e.msg);
    return false;
  }
  return true;
}

YAML::Node loadNodes(const std::string& text) {
  Tree check;
  // Throws before YAML::Load is reached. The tree is then dropped, so good text is parsed twice.
  check.parse(text);
  return YAML::Load(text);
}

// A written null such as "speed: ~" keeps its own mark while it stands on its key's line; on a
// later line, the key's mark is used.
YAML::Mark valueMark(Node key, Node value) {
  YAML::Mark v = value.mark();
  if (value.isBlank() || (value.isNull() && (v.line < 0 || v.line > key.mark().line))) return key.mark();
  return v;
}

// Null reads as "nothing", while quoted empty text shows as a pair of quotes, so a message tells
// them apart.
std::string describe(Node value) {
  switch (value.kind()) {
    case NodeKind::Scalar: {
      std::string s;
      s.reserve(value.scalar().size() + 2);
      s += '"';
      s += value.scalar();
      s += '"';
      return s;
    }
    case NodeKind::Sequence:
      return "a list";
    case NodeKind::Map:
      return "a map";
    case NodeKind::Null:
      break;
  }
  return "nothing";
}

void reportDuplicateKey(FileErrors& errors, Node key, Node first) {
  errors.add(key.mark(), key.scalar(),
             "given twice (first on line " + std::to_string(first.mark().line + 1) + ")");
}

YAML::Mark valueMark(const YAML::Node& key, const YAML::Node& value) {
  YAML::Mark v = value.Mark();
  if (value.IsNull() && (v.line < 0 || v.line > key.Mark().line)) return key.Mark();
  return v;
}

std::string describe(const YAML::Node& value) {
  switch (value.Type()) {
    case YAML::NodeType::Scalar:
      return '"' + value.Scalar() + '"';
    case YAML::NodeType::Sequence:
      return "a list";
    case YAML::NodeType::Map:
      return "a map";
    // Covers both null and undefined nodes.
    default:
      return "nothing";
  }
}

void reportDuplicateKey(FileErrors& errors, const YAML::Node& key, const YAML::Mark& first) {
  errors.add(key.Mark(), key.Scalar(), "given twice (first on line " + std::to_string(first.line + 1) + ")");
}

// Only these six spellings count; "yes", "on" and "1" give nullopt.
std::optional<bool> parseBool(std::string_view t) {
  if (t == "true" || t == "True" || t == "TRUE") return true;
  if (t == "false" || t == "False" || t == "FALSE") return false;
  return std::nullopt;
}

// from_chars does not take a leading plus, so it is removed first. The whole text must be used up:
// "12px" and "3.0" give nullopt, as does a number outside the range of int.
std::optional<int> parseInt(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  int v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

std::optional<double> parseNumber(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars reads "inf" and "nan" as numbers, so they are refused here by isfinite.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

namespace {

// The edit distance of a and b (case ignored) when it is at most `limit`,
// else limit + 1. Only the band of cells within `limit` of the diagonal can
// stay within it, so the cost is the words' length times the limit, and a
// name of megabytes costs no more than reading it.
std::size_t editDistance(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t over = limit + 1;
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return over;
  auto same = [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  };
  // Cells outside the band read as `over`; row[j] is column j of the row before.
  std::vector<std::size_t> row(b.size() + 1, over);
  for (std::size_t j = 0; j <= std::min(b.size(), limit); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    const std::size_t from = i > limit ? i - limit : 1;
    const std::size_t to = std::min(b.size(), i + limit);
    std::size_t diagonal = row[from - 1];
    row[from - 1] = from == 1 && i <= limit ? i : over;
    std::size_t best = row[from - 1];
    for (std::size_t j = from; j <= to; ++j) {
      const std::size_t up = row[j];
      row[j] = std::min({over, up + 1, row[j - 1] + 1, diagonal + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      best = std::min(best, row[j]);
      diagonal = up;
    }
    if (best >= over) return over;
  }
  return std::min(row[b.size()], over);
}

}  // namespace

std::string suggest(std::string_view word, const std::vector<std::string_view>& candidates) {
  // Case is ignored, so "spinner" finds "Spinner"; short words allow fewer slips.
  const std::size_t allowed = word.size() <= 4 ? 1 : 2;
  std::string_view best;
  std::size_t bestDistance = allowed + 1;
  for (std::string_view c : candidates) {
    std::size_t d = editDistance(word, c, allowed);
    if (d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  // One slip in a one-letter name is just another name.
  if (best.empty() || bestDistance >= word.size()) return "";
  return " (did you mean \"" + std::string(best) + "\"?)";
}

std::string listOf(const std::vector<std::string_view>& names) {
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Three names give "a", "b" or "c"; a single name gets no separator.
    if (i > 0) s += i + 1 == names.size() ? " or " : ", ";
    s += '"';
    s += names[i];
    s += '"';
  }
  return s;
}

}  // namespace yaml_read
}  // namespace prowl
