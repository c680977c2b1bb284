#include "platform/scene/yaml_tree.h"

#include <yaml-cpp/exceptions.h>
#include <yaml.h>

#include <algorithm>
#include <string>
#include <unordered_map>

namespace prowl::yaml_read {

// Children arrive before their collection ends, interleaved with those of
// the collections around them: they wait on one shared stack and move to the
// tree in one block when their collection closes, which keeps every
// collection's children side by side.
class TreeBuilder {
 public:
  explicit TreeBuilder(Tree& tree) : tree_(tree), first_(tree.slots_.size()) {}

  void null(const YAML::Mark& mark, std::string_view anchor, bool blank) {
    const std::uint32_t index = add(mark, anchor, NodeKind::Null);
    tree_.slots_[index].count = blank ? 0 : 1;
    attach(index);
  }

  void alias(const YAML::Mark& mark, std::string_view anchor) {
    const auto found = anchors_.find(std::string(anchor));
    const std::uint32_t target = found == anchors_.end() ? kNone : found->second;
    if (target == kNone) throw YAML::ParserException(mark, "the referenced anchor is not defined");
    // yaml-cpp would build the loop, and every reader of it would walk forever.
    if (std::any_of(open_.begin(), open_.end(), [&](const Open& o) { return o.slot == target; }))
      throw YAML::ParserException(mark, "an alias cannot stand inside the node it names");
    attach(target);
  }

  void scalar(const YAML::Mark& mark, std::string_view anchor, std::string_view value) {
    const std::uint32_t index = add(mark, anchor, NodeKind::Scalar);
    Tree::Slot& s = tree_.slots_[index];
    s.begin = static_cast<std::uint32_t>(tree_.text_.size());
    s.count = static_cast<std::uint32_t>(value.size());
    tree_.text_ += value;
    attach(index);
  }

  void start(const YAML::Mark& mark, std::string_view anchor, NodeKind kind) {
    // The readers walk a tree by recursion, and a hand-written file is never
    // nested anywhere near this deep.
    if (open_.size() >= kDeepest)
      throw YAML::ParserException(mark, "nested more than " + std::to_string(kDeepest - 1) + " levels deep");
    open(add(mark, anchor, kind));
  }
  void end() { close(); }

 private:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};

  struct Open {
    std::uint32_t slot;
    std::size_t firstChild;  // in waiting_
  };

  std::uint32_t add(const YAML::Mark& mark, std::string_view anchor, NodeKind kind) {
    const auto index = static_cast<std::uint32_t>(tree_.slots_.size());
    Tree::Slot& s = tree_.slots_.emplace_back();
    s.kind = kind;
    s.pos = mark.pos;
    s.line = mark.line;
    s.column = mark.column;
    reach_.push_back(1);
    // A name given again names the newer node from there on.
    if (!anchor.empty()) anchors_[std::string(anchor)] = index;
    return index;
  }

  void attach(std::uint32_t index) {
    if (!open_.empty()) waiting_.push_back(index);
  }

  void open(std::uint32_t index) { open_.push_back({index, waiting_.size()}); }

  void close() {
    const Open o = open_.back();
    open_.pop_back();
    std::size_t count = waiting_.size() - o.firstChild;
    // A parser never ends a map on a key without its value; this only keeps
    // the pairs aligned.
    if (tree_.slots_[o.slot].kind == NodeKind::Map) count -= count % 2;
    Tree::Slot& s = tree_.slots_[o.slot];
    s.begin = static_cast<std::uint32_t>(tree_.kids_.size());
    s.count = static_cast<std::uint32_t>(count);
    const auto first = waiting_.begin() + static_cast<std::ptrdiff_t>(o.firstChild);
    tree_.kids_.insert(tree_.kids_.end(), first, first + static_cast<std::ptrdiff_t>(count));
    std::uint64_t reach = 1;
    for (auto kid = first; kid != first + static_cast<std::ptrdiff_t>(count); ++kid)
      reach += reach_[*kid - first_];
    reach_[o.slot - first_] = reach;
    // A few lines of aliases naming aliases can stand for billions of nodes,
    // and every reader walks each of them: refuse what repeats more than a
    // hand-written file ever would, before anything reads it.
    if (reach > reach_.size() + kMostRepeatedNodes) {
      YAML::Mark at;
      at.pos = s.pos;
      at.line = s.line;
      at.column = s.column;
      throw YAML::ParserException(at, "aliases here repeat more than " + std::to_string(kMostRepeatedNodes) +
                                          " nodes; write the repeated parts out instead");
    }
    waiting_.resize(o.firstChild);
    attach(o.slot);
  }

  static constexpr std::uint64_t kMostRepeatedNodes = 100000;
  static constexpr std::size_t kDeepest = 500;

  Tree& tree_;
  std::size_t first_;  // the tree's slots before this document's
  // By slot (from first_): the nodes a walk from it visits, each alias
  // counted as the whole node it names.
  std::vector<std::uint64_t> reach_;
  std::vector<Open> open_;
  std::vector<std::uint32_t> waiting_;
  std::unordered_map<std::string, std::uint32_t> anchors_;
};

void Tree::clear() {
  slots_.clear();
  kids_.clear();
  text_.clear();
}

namespace {

YAML::Mark markOf(const yaml_mark_t& m) {
  YAML::Mark out;
  out.pos = static_cast<int>(m.index);
  out.line = static_cast<int>(m.line);
  out.column = static_cast<int>(m.column);
  return out;
}

std::string_view textOf(const yaml_char_t* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// A plain scalar that reads as nothing, as YAML's core schema has it.
bool isNullWord(std::string_view s) {
  return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

// "problem (context at line L, column C)": the parser's own words, which say
// what it expected where.
std::string describeFault(const yaml_parser_t& p) {
  std::string text = p.problem ? p.problem : "cannot be read";
  if (p.context)
    text += std::string(" (") + p.context + " at line " + std::to_string(p.context_mark.line + 1) +
            ", column " + std::to_string(p.context_mark.column + 1) + ")";
  return text;
}

// Owns one parser and its current event, so a throw anywhere frees both.
class EventReader {
 public:
  explicit EventReader(std::string_view text) {
    yaml_parser_initialize(&parser_);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  ~EventReader() {
    if (held_) yaml_event_delete(&event_);
    yaml_parser_delete(&parser_);
  }
  EventReader(const EventReader&) = delete;
  EventReader& operator=(const EventReader&) = delete;

  const yaml_event_t& next() {
    if (held_) yaml_event_delete(&event_);
    held_ = false;
    if (!yaml_parser_parse(&parser_, &event_))
      throw YAML::ParserException(markOf(parser_.problem_mark), describeFault(parser_));
    held_ = true;
    return event_;
  }

 private:
  yaml_parser_t parser_{};
  yaml_event_t event_{};
  bool held_ = false;
};

}  // namespace

void Tree::parse(std::string_view text) {
  clear();
  // Hand-written files run about a dozen bytes per node and half their bytes
  // are scalar text; a close guess saves regrowing the arrays several times.
  slots_.reserve(text.size() / 12);
  kids_.reserve(text.size() / 12);
  text_.reserve(text.size() / 2);
  try {
    EventReader events(text);
    TreeBuilder builder(*this);
    // Only the first document is read; what follows it is not looked at.
    for (bool inDocument = false;;) {
      const yaml_event_t& e = events.next();
      const YAML::Mark at = markOf(e.start_mark);
      switch (e.type) {
        case YAML_STREAM_END_EVENT:
          return;
        case YAML_DOCUMENT_START_EVENT:
          inDocument = true;
          break;
        case YAML_DOCUMENT_END_EVENT:
          if (inDocument) return;
          break;
        case YAML_ALIAS_EVENT:
          builder.alias(at, textOf(e.data.alias.anchor));
          break;
        case YAML_SCALAR_EVENT: {
          const auto& s = e.data.scalar;
          const std::string_view value(reinterpret_cast<const char*>(s.value), s.length);
          const bool plain = s.style == YAML_PLAIN_SCALAR_STYLE && s.plain_implicit;
          if (plain && isNullWord(value))
            builder.null(at, textOf(s.anchor), value.empty());
          else
            builder.scalar(at, textOf(s.anchor), value);
          break;
        }
        case YAML_SEQUENCE_START_EVENT:
          builder.start(at, textOf(e.data.sequence_start.anchor), NodeKind::Sequence);
          break;
        case YAML_MAPPING_START_EVENT:
          builder.start(at, textOf(e.data.mapping_start.anchor), NodeKind::Map);
          break;
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT:
          builder.end();
          break;
        default:
          break;
      }
    }
  } catch (...) {
    clear();
    throw;
  }
}

std::optional<Node> Node::find(std::string_view key) const {
  for (Entry e : entries())
    if (e.key.isScalar() && e.key.scalar() == key) return e.value;
  return std::nullopt;
}

}  // namespace prowl::yaml_read
