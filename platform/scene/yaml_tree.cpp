#include "platform/scene/yaml_tree.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <algorithm>

namespace prowl::yaml_read {

// Children arrive before their collection ends, interleaved with those of
// the collections around them: they wait on one shared stack and move to the
// tree in one block when their collection closes, which keeps every
// collection's children side by side.
class TreeBuilder final : public YAML::EventHandler {
 public:
  explicit TreeBuilder(Tree& tree) : tree_(tree) {}

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    attach(add(mark, anchor, NodeKind::Null));
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    // The parser has already refused names it has not seen.
    const std::uint32_t target = anchor < anchors_.size() ? anchors_[anchor] : kNone;
    if (target == kNone) throw YAML::ParserException(mark, "the referenced anchor is not defined");
    // yaml-cpp would build the loop, and every reader of it would walk forever.
    if (std::any_of(open_.begin(), open_.end(), [&](const Open& o) { return o.slot == target; }))
      throw YAML::ParserException(mark, "an alias cannot stand inside the node it names");
    attach(target);
  }

  void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                const std::string& value) override {
    const std::uint32_t index = add(mark, anchor, NodeKind::Scalar);
    Tree::Slot& s = tree_.slots_[index];
    s.begin = static_cast<std::uint32_t>(tree_.text_.size());
    s.count = static_cast<std::uint32_t>(value.size());
    tree_.text_ += value;
    attach(index);
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    open(add(mark, anchor, NodeKind::Sequence));
  }
  void OnSequenceEnd() override { close(); }

  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    open(add(mark, anchor, NodeKind::Map));
  }
  void OnMapEnd() override { close(); }

 private:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};

  struct Open {
    std::uint32_t slot;
    std::size_t firstChild;  // in waiting_
  };

  std::uint32_t add(const YAML::Mark& mark, YAML::anchor_t anchor, NodeKind kind) {
    const auto index = static_cast<std::uint32_t>(tree_.slots_.size());
    Tree::Slot& s = tree_.slots_.emplace_back();
    s.kind = kind;
    s.pos = mark.pos;
    s.line = mark.line;
    s.column = mark.column;
    if (anchor != YAML::NullAnchor) {
      if (anchors_.size() <= anchor) anchors_.resize(anchor + 1, kNone);
      anchors_[anchor] = index;
    }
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
    // yaml-cpp's builder drops a key left without a value; its parser never
    // sends one, so this only keeps the pairs aligned.
    if (tree_.slots_[o.slot].kind == NodeKind::Map) count -= count % 2;
    Tree::Slot& s = tree_.slots_[o.slot];
    s.begin = static_cast<std::uint32_t>(tree_.kids_.size());
    s.count = static_cast<std::uint32_t>(count);
    const auto first = waiting_.begin() + static_cast<std::ptrdiff_t>(o.firstChild);
    tree_.kids_.insert(tree_.kids_.end(), first, first + static_cast<std::ptrdiff_t>(count));
    waiting_.resize(o.firstChild);
    attach(o.slot);
  }

  Tree& tree_;
  std::vector<Open> open_;
  std::vector<std::uint32_t> waiting_;
  std::vector<std::uint32_t> anchors_;  // by yaml-cpp's anchor number
};

void Tree::parse(std::istream& in, std::size_t sizeHint) {
  slots_.clear();
  kids_.clear();
  text_.clear();
  // Hand-written files run about a dozen bytes per node and half their bytes
  // are scalar text; a close guess saves regrowing the arrays several times.
  slots_.reserve(sizeHint / 12);
  kids_.reserve(sizeHint / 12);
  text_.reserve(sizeHint / 2);
  try {
    YAML::Parser parser(in);
    TreeBuilder builder(*this);
    parser.HandleNextDocument(builder);
  } catch (...) {
    slots_.clear();
    kids_.clear();
    text_.clear();
    throw;
  }
}

std::optional<Node> Node::find(std::string_view key) const {
  for (Entry e : entries())
    if (e.key.isScalar() && e.key.scalar() == key) return e.value;
  return std::nullopt;
}

}  // namespace prowl::yaml_read
