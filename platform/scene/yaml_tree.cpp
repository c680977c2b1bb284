#include "platform/scene/yaml_tree.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <istream>
#include <optional>
#include <streambuf>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace prowl::yaml_read {

// Children arrive before their collection ends, interleaved with those of
// the collections around them: they wait on one shared stack and move to the
// tree in one block when their collection closes, which keeps every
// collection's children side by side.
class TreeBuilder final : public YAML::EventHandler {
 public:
  explicit TreeBuilder(Tree& tree) : tree_(tree), first_(tree.slots_.size()) {}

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
    reach_.push_back(1);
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

  Tree& tree_;
  std::size_t first_;  // the tree's slots before this document's
  // By slot (from first_): the nodes a walk from it visits, each alias
  // counted as the whole node it names.
  std::vector<std::uint64_t> reach_;
  std::vector<Open> open_;
  std::vector<std::uint32_t> waiting_;
  std::vector<std::uint32_t> anchors_;  // by yaml-cpp's anchor number
};

void Tree::clear() {
  slots_.clear();
  kids_.clear();
  text_.clear();
}

namespace {

constexpr std::size_t kPartsFrom = 64 * 1024;
constexpr unsigned kMostParts = 4;

// Hands a text in memory to the parser, which takes an istream, uncopied.
class TextBuffer final : public std::streambuf {
 public:
  explicit TextBuffer(std::string_view text) {
    // The get area is only ever read from.
    char* first = const_cast<char*>(text.data());
    setg(first, first, first + text.size());
  }
};

// Reads past a part's document, only to learn whether another follows it.
class IgnoreEvents final : public YAML::EventHandler {
 public:
  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {}
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                       YAML::EmitterStyle::value) override {}
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark&, const std::string& /*tag*/, YAML::anchor_t,
                  YAML::EmitterStyle::value) override {}
  void OnMapEnd() override {}
};

// The cores this process may run on, which under a CPU mask is fewer than
// the machine has.
unsigned usableCores() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::thread::hardware_concurrency();
}

// "objects:", maybe with a comment after it.
bool isObjectsKey(std::string_view row) {
  constexpr std::string_view kKey = "objects:";
  if (row.substr(0, kKey.size()) != kKey) return false;
  const std::string_view rest = row.substr(kKey.size());
  const std::size_t next = rest.find_first_not_of(" \t");
  return next == std::string_view::npos || (next > 0 && rest[next] == '#');
}

}  // namespace

void Tree::parseWhole(std::string_view text) {
  clear();
  // Hand-written files run about a dozen bytes per node and half their bytes
  // are scalar text; a close guess saves regrowing the arrays several times.
  slots_.reserve(text.size() / 12);
  kids_.reserve(text.size() / 12);
  text_.reserve(text.size() / 2);
  try {
    TextBuffer buffer(text);
    std::istream in(&buffer);
    YAML::Parser parser(in);
    TreeBuilder builder(*this);
    parser.HandleNextDocument(builder);
  } catch (...) {
    clear();
    throw;
  }
}

// Where the parts of a text start. Each starts at the beginning of a line, so
// a part's marks are its own plus the line and offset it starts at.
struct Tree::PartPlan {
  struct Cut {
    std::size_t at;  // byte offset in the text
    int line;        // 0-based
  };
  std::vector<Cut> cuts;  // the first at the text's start
  std::size_t bom = 0;    // bytes of byte order mark, which the parser's positions leave out
  int objectsLine = 0;
  int indent = 0;  // of the objects list's items
};

// Cuts a scene file before items of its top-level objects list, or nothing
// when it cannot be sure where the list's items start. Every line from the
// list on must be blank, a comment, an item of the list (a "-" at the list's
// indentation) or indented deeper, so the list runs to the end of the file.
// A line that merely looks like an item but lies in a quoted text or a flow
// collection leaves the part before it unclosed, which stitch() finds; a
// block scalar or a plain one cannot reach it, since both end at a line
// indented no deeper than the item holding them.
std::optional<Tree::PartPlan> Tree::planParts(std::string_view text, unsigned parts) {
  PartPlan plan;
  // The parser reads UTF-16 and UTF-32 as well, which a byte offset does not
  // follow; those start with a NUL or their byte order mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    plan.bom = 3;
  else if (text.size() < 4 || text.substr(0, 4).find('\0') != std::string_view::npos ||
           static_cast<unsigned char>(text[0]) >= 0xFE)
    return std::nullopt;
  // A carriage return on its own ends a line for the parser but not here.
  for (std::size_t r = text.find('\r'); r != std::string_view::npos; r = text.find('\r', r + 1))
    if (r + 1 == text.size() || text[r + 1] != '\n') return std::nullopt;

  enum class State { Header, FirstItem, List } state = State::Header;
  std::vector<PartPlan::Cut> items;  // every item but the first
  std::size_t listIndent = 0;
  int line = 0;
  for (std::size_t at = plan.bom; at < text.size(); ++line) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view row = text.substr(at, end - at);
    const std::size_t start = at;
    at = end + 1;
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    if (state == State::Header) {
      if (isObjectsKey(row)) {
        state = State::FirstItem;
        plan.objectsLine = line;
      }
      continue;
    }
    const std::size_t indent = row.find_first_not_of(' ');
    if (indent == std::string_view::npos || row[indent] == '#') continue;
    // Most lines are what the items hold.
    if (state == State::List && indent > listIndent) continue;
    if (row[indent] == '\t' && row.find_first_not_of(" \t") == std::string_view::npos) continue;
    const std::string_view rest = row.substr(indent);
    const bool item = rest[0] == '-' && (rest.size() == 1 || rest[1] == ' ' || rest[1] == '\t');
    if (state == State::FirstItem) {
      if (!item) return std::nullopt;
      listIndent = indent;
      state = State::List;
      continue;
    }
    if (indent < listIndent || !item) return std::nullopt;
    items.push_back({start, line});
  }
  plan.indent = static_cast<int>(listIndent);
  if (state != State::List) return std::nullopt;

  // Parts of about the same size, each holding at least one item: each cut
  // at the item start nearest its share of the text, since a level's items
  // can be large (an area holding a hundred objects).
  plan.cuts.push_back({0, 0});
  for (unsigned i = 1; i < parts; ++i) {
    const std::size_t target = text.size() / parts * i;
    auto next = std::lower_bound(items.begin(), items.end(), target,
                                 [](const PartPlan::Cut& c, std::size_t t) { return c.at < t; });
    if (next != items.begin() && (next == items.end() || target - next[-1].at < next->at - target)) --next;
    while (next != items.end() && next->at <= plan.cuts.back().at) ++next;
    if (next == items.end()) break;
    plan.cuts.push_back(*next);
  }
  if (plan.cuts.size() < 2) return std::nullopt;
  return plan;
}

namespace {

// What each part but the last is parsed with after it, at the list's
// indentation: an item standing in for the next part's first. It starts with
// a key, as items mostly do: after some endings (a plain word alone on a line
// at its map's indentation, which the parser takes up as a key) the parser
// refuses a key there, and the part must fail where the whole text does. An
// item without a key after such an ending fails only the part, and the whole
// text is read again.
constexpr std::string_view kStandIn = "- end: end\n";
constexpr std::string_view kStandInWord = "end";
// The stand-in's nodes: a map, its key and its value.
constexpr std::size_t kStandInSlots = 3;

}  // namespace

bool Tree::parsePart(std::string_view part, int standInIndent) noexcept {
  try {
    std::string withStandIn;
    if (standInIndent >= 0) {
      withStandIn.reserve(part.size() + static_cast<std::size_t>(standInIndent) + kStandIn.size());
      withStandIn += part;
      withStandIn.append(static_cast<std::size_t>(standInIndent), ' ');
      withStandIn += kStandIn;
      part = withStandIn;
    }
    slots_.reserve(part.size() / 12);
    kids_.reserve(part.size() / 12);
    text_.reserve(part.size() / 2);
    TextBuffer buffer(part);
    std::istream in(&buffer);
    YAML::Parser parser(in);
    TreeBuilder builder(*this);
    if (!parser.HandleNextDocument(builder)) return false;
    IgnoreEvents rest;
    return !parser.HandleNextDocument(rest);
  } catch (...) {
    return false;
  }
}

// The whole text's parse builds the header, the objects key and list, and
// then every item's nodes in file order; each collection's children go to
// kids_ as it closes, so the items' inner blocks come first, in file order,
// then the list's block, then the top map's. The first part holds the
// header and the first items with its list and top map closed last; every
// later part is a list of its own, closed last.
//
// The parser takes a quoted text or a flow collection left open at the end of
// its input as ended there, so a cut inside one would go unnoticed but for
// the stand-in item after the part: only when the part closed everything it
// opened is that item the last of the part's list, where the next part's
// first "-" is in the whole text. Empty values at the part's end take its
// mark, as they take that "-"'s mark in the whole text.
bool Tree::stitch(std::vector<Tree>& parts, const PartPlan& plan) {
  const std::size_t last = parts.size() - 1;
  Tree& head = parts[0];
  if (head.slots_.empty()) return false;
  const Slot root = head.slots_[0];
  if (root.kind != NodeKind::Map || root.count < 2 || root.begin + root.count != head.kids_.size())
    return false;
  const std::uint32_t keyIndex = head.kids_[root.begin + root.count - 2];
  const std::uint32_t listIndex = head.kids_[root.begin + root.count - 1];
  const Slot key = head.slots_[keyIndex];
  const Slot list = head.slots_[listIndex];
  if (key.kind != NodeKind::Scalar ||
      std::string_view(head.text_).substr(key.begin, key.count) != "objects" ||
      key.line != plan.objectsLine || key.column != 0 || listIndex != keyIndex + 1 ||
      list.kind != NodeKind::Sequence || list.begin + list.count != root.begin)
    return false;

  // What each part gives: its list's items, the kids_ before them (the
  // items' own blocks) and its slots and text, all without the stand-in.
  struct Piece {
    std::size_t items = 0, itemsEnd = 0, slots = 0, text = 0;
  };
  std::vector<Piece> pieces(parts.size());
  std::size_t slotCount = 0, kidCount = 0, textSize = 0;
  for (std::size_t k = 0; k <= last; ++k) {
    const Tree& part = parts[k];
    if (k > 0) {
      if (part.slots_.empty()) return false;
      const Slot& seq = part.slots_[0];
      if (seq.kind != NodeKind::Sequence || seq.begin + seq.count != part.kids_.size() || seq.line != 0 ||
          seq.column != plan.indent)
        return false;
      // Only an alias could name a part's own list, and it has no anchor.
      if (std::find(part.kids_.begin(), part.kids_.end(), 0u) != part.kids_.end()) return false;
    }
    const Slot& own = part.slots_[k == 0 ? listIndex : 0];
    Piece& piece = pieces[k];
    piece.items = own.begin;
    piece.itemsEnd = own.begin + own.count;
    piece.slots = part.slots_.size();
    piece.text = part.text_.size();
    if (k < last) {
      if (own.count < 2 || piece.slots < kStandInSlots + 1) return false;
      const auto map = static_cast<std::uint32_t>(piece.slots - kStandInSlots);
      const Slot& m = part.slots_[map];
      const Slot& mKey = part.slots_[map + 1];
      const Slot& mValue = part.slots_[map + 2];
      const std::size_t from = k == 0 ? plan.bom : plan.cuts[k].at;
      const auto word = [&](const Slot& s) {
        return s.kind == NodeKind::Scalar &&
               std::string_view(part.text_).substr(s.begin, s.count) == kStandInWord;
      };
      if (part.kids_[piece.itemsEnd - 1] != map || m.kind != NodeKind::Map || m.count != 2 ||
          m.begin + 2 != own.begin || part.kids_[m.begin] != map + 1 || part.kids_[m.begin + 1] != map + 2 ||
          !word(mKey) || !word(mValue) || mValue.begin + mValue.count != piece.text ||
          m.pos != static_cast<int>(plan.cuts[k + 1].at - from) + plan.indent + 2 ||
          m.line != plan.cuts[k + 1].line - plan.cuts[k].line || m.column != plan.indent + 2)
        return false;
      piece.items -= 2;  // the stand-in's own block sits just before its list's
      piece.itemsEnd -= 1;
      piece.slots = map;
      piece.text = mKey.begin;
    }
    slotCount += piece.slots;
    kidCount += part.kids_.size();
    textSize += piece.text;
  }

  clear();
  slots_ = std::move(head.slots_);
  slots_.resize(pieces[0].slots);
  text_ = std::move(head.text_);
  text_.resize(pieces[0].text);
  const std::vector<std::uint32_t> headKids = std::move(head.kids_);
  slots_.reserve(slotCount);
  text_.reserve(textSize);
  kids_.reserve(kidCount);
  const auto kidsAt = [](const std::vector<std::uint32_t>& kids, std::size_t i) {
    return kids.begin() + static_cast<std::ptrdiff_t>(i);
  };
  kids_.insert(kids_.end(), headKids.begin(), kidsAt(headKids, pieces[0].items));
  std::vector<std::uint32_t> items(kidsAt(headKids, list.begin), kidsAt(headKids, pieces[0].itemsEnd));

  for (std::size_t k = 1; k <= last; ++k) {
    const Tree& part = parts[k];
    const Piece& piece = pieces[k];
    // Slot 0, the part's own list, is left out.
    const auto slotShift = static_cast<std::uint32_t>(slots_.size() - 1);
    const auto kidShift = static_cast<std::uint32_t>(kids_.size());
    const auto textShift = static_cast<std::uint32_t>(text_.size());
    const int posShift = static_cast<int>(plan.cuts[k].at - plan.bom);
    const int lineShift = plan.cuts[k].line;
    for (std::size_t i = 0; i < piece.items; ++i) kids_.push_back(part.kids_[i] + slotShift);
    for (std::size_t i = part.slots_[0].begin; i < piece.itemsEnd; ++i)
      items.push_back(part.kids_[i] + slotShift);
    for (std::size_t i = 1; i < piece.slots; ++i) {
      Slot s = part.slots_[i];
      s.pos += posShift;
      s.line += lineShift;
      s.begin += s.kind == NodeKind::Scalar ? textShift : s.kind == NodeKind::Null ? 0 : kidShift;
      slots_.push_back(s);
    }
    text_.append(part.text_, 0, piece.text);
  }

  slots_[listIndex].begin = static_cast<std::uint32_t>(kids_.size());
  slots_[listIndex].count = static_cast<std::uint32_t>(items.size());
  kids_.insert(kids_.end(), items.begin(), items.end());
  slots_[0].begin = static_cast<std::uint32_t>(kids_.size());
  kids_.insert(kids_.end(), kidsAt(headKids, root.begin), headKids.end());
  return true;
}

std::size_t Tree::parse(std::string_view text, unsigned threads) {
  if (threads == 0) threads = std::min(kMostParts, usableCores());
  if (threads > 1 && text.size() > kPartsFrom) {
    if (std::optional<PartPlan> plan = planParts(text, threads)) {
      const std::size_t count = plan->cuts.size();
      std::vector<Tree> parts(count);
      // Not vector<bool>, whose elements share bytes across threads.
      std::vector<char> parsed(count, 0);
      const auto run = [&](std::size_t k) {
        const std::size_t begin = plan->cuts[k].at;
        const std::size_t end = k + 1 < count ? plan->cuts[k + 1].at : text.size();
        parsed[k] = parts[k].parsePart(text.substr(begin, end - begin), k + 1 < count ? plan->indent : -1);
      };
      std::vector<std::thread> workers;
      bool started = true;
      try {
        workers.reserve(count - 1);
        for (std::size_t k = 1; k < count; ++k) workers.emplace_back(run, k);
      } catch (...) {
        // Out of threads: what did start is waited for, then the text is read in one piece.
        started = false;
      }
      if (started) run(0);
      for (std::thread& w : workers) w.join();
      if (started && std::all_of(parsed.begin(), parsed.end(), [](char p) { return p != 0; }) &&
          stitch(parts, *plan))
        return count;
    }
  }
  parseWhole(text);
  return 1;
}

std::optional<Node> Node::find(std::string_view key) const {
  for (Entry e : entries())
    if (e.key.isScalar() && e.key.scalar() == key) return e.value;
  return std::nullopt;
}

}  // namespace prowl::yaml_read
