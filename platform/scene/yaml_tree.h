// A parsed YAML document in a few flat arrays, built from libyaml's event
// parser. yaml-cpp's own node tree costs a shared_ptr'd allocation per node
// and copies on every step of a walk, which for a level file is more than the
// parse itself; this one is read through small handles and never copied.
//
// It reads like yaml-cpp's nodes do after YAML::Load: the same kinds, marks,
// scalar texts and entry order (a key given twice is kept twice), and an
// alias is the node its anchor names. Only a blank value's mark differs:
// yaml-cpp marks it at whatever follows, this parser just past its key or
// dash; readers point at the key for both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <yaml-cpp/mark.h>

namespace prowl::yaml_read {

class Tree;

enum class NodeKind : std::uint8_t { Null, Scalar, Sequence, Map };

struct Entry;
class ItemRange;
class EntryRange;

// One node of a Tree; a small handle, passed by value. A default-made Node
// is null and has yaml-cpp's null mark, like a default-made YAML::Node.
class Node {
 public:
  Node() = default;

  [[nodiscard]] NodeKind kind() const;
  [[nodiscard]] bool isNull() const { return kind() == NodeKind::Null; }
  [[nodiscard]] bool isScalar() const { return kind() == NodeKind::Scalar; }
  [[nodiscard]] bool isSequence() const { return kind() == NodeKind::Sequence; }
  [[nodiscard]] bool isMap() const { return kind() == NodeKind::Map; }
  // A null written as nothing at all ("speed:" with no value, a lone "-"),
  // whose mark is just past what stands before it.
  [[nodiscard]] bool isBlank() const;
  // The text of a scalar; empty for every other kind.
  [[nodiscard]] std::string_view scalar() const;
  [[nodiscard]] YAML::Mark mark() const;
  // Items of a sequence, entries of a map, 0 for the rest.
  [[nodiscard]] std::size_t size() const;
  // Item i of a sequence (i < size()).
  [[nodiscard]] Node operator[](std::size_t i) const;
  // A sequence's items; nothing for the other kinds.
  [[nodiscard]] ItemRange items() const;
  // A map's entries in file order; nothing for the other kinds.
  [[nodiscard]] EntryRange entries() const;
  // The value of the first entry whose key is the scalar `key`.
  [[nodiscard]] std::optional<Node> find(std::string_view key) const;

 private:
  friend class Tree;
  friend class ItemRange;
  friend class EntryRange;
  Node(const Tree* tree, std::uint32_t index) : tree_(tree), index_(index) {}

  const Tree* tree_ = nullptr;
  std::uint32_t index_ = 0;
};

struct Entry {
  Node key;
  Node value;
};

class Tree {
 public:
  // Parses the first document of `text`, as YAML::Load does, with the
  // parser of libyaml, several times faster than yaml-cpp's; throws
  // YAML::ParserException on a syntax error (the parser's mark and words),
  // and one of its own past 500 levels of nesting, for an alias inside the
  // node it names (which would make a loop) and for aliases that repeat too
  // much. The tree is left empty after a
  // throw.
  void parse(std::string_view text);
  // The document's root: null, with the null mark, for an empty document.
  [[nodiscard]] Node root() const { return slots_.empty() ? Node() : Node(this, 0); }
  // Equal when built from texts that read the same, node for node: kinds,
  // marks, texts, order and which nodes an alias shares.
  bool operator==(const Tree&) const = default;

 private:
  friend class Node;
  friend class ItemRange;
  friend class EntryRange;
  friend class TreeBuilder;

  struct Slot {
    NodeKind kind = NodeKind::Null;
    int pos = -1, line = -1, column = -1;
    // A scalar's text in text_, or a collection's children in kids_ (a map's
    // as key, value, key, value...); for a null, count is 1 when it is
    // written out ("~", "null") and 0 when blank.
    std::uint32_t begin = 0, count = 0;
    bool operator==(const Slot&) const = default;
  };

  void clear();

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> kids_;
  std::string text_;
};

class ItemRange {
 public:
  class iterator {
   public:
    iterator(const Tree* tree, const std::uint32_t* at) : tree_(tree), at_(at) {}
    Node operator*() const { return Node(tree_, *at_); }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const iterator& other) const { return at_ != other.at_; }

   private:
    const Tree* tree_;
    const std::uint32_t* at_;
  };
  ItemRange(const Tree* tree, const std::uint32_t* begin, const std::uint32_t* end)
      : tree_(tree), begin_(begin), end_(end) {}
  [[nodiscard]] iterator begin() const { return {tree_, begin_}; }
  [[nodiscard]] iterator end() const { return {tree_, end_}; }

 private:
  const Tree* tree_;
  const std::uint32_t* begin_;
  const std::uint32_t* end_;
};

class EntryRange {
 public:
  class iterator {
   public:
    iterator(const Tree* tree, const std::uint32_t* at) : tree_(tree), at_(at) {}
    Entry operator*() const { return {Node(tree_, at_[0]), Node(tree_, at_[1])}; }
    iterator& operator++() {
      at_ += 2;
      return *this;
    }
    bool operator!=(const iterator& other) const { return at_ != other.at_; }

   private:
    const Tree* tree_;
    const std::uint32_t* at_;
  };
  EntryRange(const Tree* tree, const std::uint32_t* begin, const std::uint32_t* end)
      : tree_(tree), begin_(begin), end_(end) {}
  [[nodiscard]] iterator begin() const { return {tree_, begin_}; }
  [[nodiscard]] iterator end() const { return {tree_, end_}; }

 private:
  const Tree* tree_;
  const std::uint32_t* begin_;
  const std::uint32_t* end_;
};

// ---- inline definitions: these run once per node read, so they stay visible

inline NodeKind Node::kind() const { return tree_ ? tree_->slots_[index_].kind : NodeKind::Null; }

inline bool Node::isBlank() const {
  return tree_ && tree_->slots_[index_].kind == NodeKind::Null && tree_->slots_[index_].count == 0;
}

inline std::string_view Node::scalar() const {
  if (!tree_) return {};
  const Tree::Slot& s = tree_->slots_[index_];
  if (s.kind != NodeKind::Scalar) return {};
  return std::string_view(tree_->text_).substr(s.begin, s.count);
}

inline YAML::Mark Node::mark() const {
  YAML::Mark m = YAML::Mark::null_mark();
  if (tree_) {
    const Tree::Slot& s = tree_->slots_[index_];
    m.pos = s.pos;
    m.line = s.line;
    m.column = s.column;
  }
  return m;
}

inline std::size_t Node::size() const {
  if (!tree_) return 0;
  const Tree::Slot& s = tree_->slots_[index_];
  switch (s.kind) {
    case NodeKind::Sequence:
      return s.count;
    case NodeKind::Map:
      return s.count / 2;
    default:
      return 0;
  }
}

inline Node Node::operator[](std::size_t i) const {
  return Node(tree_, tree_->kids_[tree_->slots_[index_].begin + i]);
}

inline ItemRange Node::items() const {
  if (!isSequence()) return {nullptr, nullptr, nullptr};
  const Tree::Slot& s = tree_->slots_[index_];
  const std::uint32_t* first = tree_->kids_.data() + s.begin;
  return {tree_, first, first + s.count};
}

inline EntryRange Node::entries() const {
  if (!isMap()) return {nullptr, nullptr, nullptr};
  const Tree::Slot& s = tree_->slots_[index_];
  const std::uint32_t* first = tree_->kids_.data() + s.begin;
  return {tree_, first, first + s.count};
}

}  // namespace prowl::yaml_read
