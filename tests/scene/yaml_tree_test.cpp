// The scene readers' YAML tree against yaml-cpp's own nodes, which it
// replaces: the same kinds, texts, marks and entry order for every text.
#include "platform/scene/yaml_tree.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace prowl {
namespace {

using yaml_read::Node;
using yaml_read::Tree;

std::string where(const YAML::Mark& m) {
  return std::to_string(m.pos) + "@" + std::to_string(m.line) + ":" + std::to_string(m.column);
}

// The first difference between the two, as a path into the document; empty
// when there is none.
std::string differs(Node ours, const YAML::Node& theirs, const std::string& at) {
  const char* kinds[] = {"null", "scalar", "sequence", "map"};
  const int theirKind = theirs.IsScalar() ? 1 : theirs.IsSequence() ? 2 : theirs.IsMap() ? 3 : 0;
  if (static_cast<int>(ours.kind()) != theirKind)
    return at + ": " + kinds[static_cast<int>(ours.kind())] + " against " + kinds[theirKind];
  // A blank value is marked where each parser meets it: yaml-cpp at what
  // follows, ours just past its key or dash.
  if (!ours.isBlank() && where(ours.mark()) != where(theirs.Mark()))
    return at + ": mark " + where(ours.mark()) + " against " + where(theirs.Mark());
  if (ours.scalar() != theirs.Scalar())
    return at + ": \"" + std::string(ours.scalar()) + "\" against \"" + theirs.Scalar() + "\"";
  if (ours.size() != theirs.size())
    return at + ": " + std::to_string(ours.size()) + " children against " + std::to_string(theirs.size());
  if (ours.isSequence()) {
    std::size_t i = 0;
    for (Node item : ours.items()) {
      if (std::string d = differs(item, theirs[i], at + "[" + std::to_string(i) + "]"); !d.empty()) return d;
      if (std::string d = differs(ours[i], theirs[i], at + "(" + std::to_string(i) + ")"); !d.empty())
        return d;
      ++i;
    }
  }
  if (ours.isMap()) {
    auto it = theirs.begin();
    for (const yaml_read::Entry& e : ours.entries()) {
      const std::string name = at + "." + std::string(e.key.scalar());
      if (std::string d = differs(e.key, it->first, name + "(key)"); !d.empty()) return d;
      if (std::string d = differs(e.value, it->second, name); !d.empty()) return d;
      ++it;
    }
    // Lookups find the first of a key given twice, as yaml-cpp's do.
    for (const yaml_read::Entry& e : ours.entries()) {
      if (!e.key.isScalar()) continue;
      const std::string key(e.key.scalar());
      std::optional<Node> found = ours.find(key);
      if (!found) return at + "." + key + ": not found";
      if (std::string d = differs(*found, theirs[key], at + "[\"" + key + "\"]"); !d.empty()) return d;
    }
    if (ours.find("no such key")) return at + ": found a key it does not have";
  }
  return "";
}

std::string differsOnText(const std::string& text) {
  Tree tree;
  tree.parse(text);
  return differs(tree.root(), YAML::Load(text), "root");
}

TEST(YamlTree, ReadsEveryTextAsYamlCppsNodesDo) {
  const char* cases[] = {
      "",
      "# only a comment\n",
      "---\n",
      "plain",
      "~",
      "a: 1\nb: [x, 'y', \"z\"]\nc: {d: e, f: }\n",
      "scene: Woods\nobjects:\n  - name: A\n    position: [0, 1, 2]\n    children:\n      - name: B\n",
      "speed:\nnext: 1\n",
      "list:\n  -\n  - \n  - ~\n  - null\n  - Null\nend:",
      "empty: []\nnone: {}\nquoted: ''\ntagged: !!str\n",
      // A key given twice is kept twice, in file order.
      "a: 1\nb: 2\na: 3\n",
      "? [not, plain]\n: value\n~: nothing\n[1, 2]: flow key\n",
      "text: |\n  two\n  lines\nfolded: >\n  one\n  line\n",
      "escaped: \"tab\\there\\u00e9\\n\"\nsingle: 'it''s'\n",
      "- a\n- - b\n  - c\n- {k: v}\n-\n",
      "[a, [b, c], {d: e}, f: g]",
      // Aliases are the node their anchor names.
      "base: &b {speed: 2}\nuse: *b\nlist: [&x 1, *x, *b]\n",
      "again: &a one\nredefined: &a two\nuse: *a\n",
      "first: 1\n---\nsecond: 2\n",
      "\xEF\xBB\xBF"
      "bom: 1\n",
      "windows: 1\r\nline: 2\r\n",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(differsOnText(text), "");
  }
}

TEST(YamlTree, ReadsEveryFixtureAndContentFileAsYamlCppsNodesDo) {
  std::size_t files = 0;
  for (const char* folder : {PROWL_TEST_FIXTURES, PROWL_CONTENT_DIR})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (entry.path().extension() != ".yaml" || !entry.is_regular_file()) continue;
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      bool theyRefuse = false, weRefuse = false;
      std::string ourError;
      try {
        YAML::Load(text.str());
      } catch (const YAML::Exception&) {
        theyRefuse = true;
      }
      Tree tree;
      try {
        tree.parse(text.str());
      } catch (const YAML::ParserException& e) {
        weRefuse = true;
        ourError = e.msg;
      }
      // What one parser refuses the other does too, but for bytes that are
      // not UTF-8 and control characters, which yaml-cpp reads as they come
      // (the readers refuse both before either parser sees them).
      if (weRefuse && !theyRefuse)
        EXPECT_TRUE(ourError == "invalid leading UTF-8 octet" ||
                    ourError == "control characters are not allowed")
            << ourError;
      else
        EXPECT_EQ(weRefuse, theyRefuse) << ourError;
      if (weRefuse || theyRefuse) continue;
      EXPECT_EQ(differsOnText(text.str()), "");
      ++files;
    }
  EXPECT_GT(files, 10u);
}

TEST(YamlTree, RefusesWhatCannotBeReadWithTheParsersMarks) {
  struct Case {
    const char* text;
    int line, column;  // 0-based, as yaml-cpp's marks
    const char* message;
  };
  const Case cases[] = {
      {"a: [1, 2\nb: 3\n", 1, 1,
       "did not find expected ',' or ']' (while parsing a flow sequence at line 1, column 4)"},
      {"a: *nowhere\n", 0, 3, "the referenced anchor is not defined"},
      {"a: b: c\n", 0, 4, "mapping values are not allowed in this context"},
      {"a:\n  - x\n y: 2\n", 2, 1,
       "did not find expected key (while parsing a block mapping at line 1, column 1)"},
      // yaml-cpp would build the loop, and a reader walking it would never end.
      {"loop: &l [1, *l]\n", 0, 13, "an alias cannot stand inside the node it names"},
      {"loop: &l {self: *l}\n", 0, 16, "an alias cannot stand inside the node it names"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Tree tree;
    try {
      tree.parse(c.text);
      ADD_FAILURE() << "no error";
    } catch (const YAML::ParserException& e) {
      EXPECT_EQ(e.mark.line, c.line);
      EXPECT_EQ(e.mark.column, c.column);
      EXPECT_EQ(e.msg, c.message);
    }
    EXPECT_TRUE(tree.root().isNull()) << "nothing is kept of a text that failed";
  }
}

// A large scene file, written the ways designers and their tools write them:
// comments between items, quoted and block texts, flow lists over several
// lines, anchors used within their item, empty items and values ending an
// item (whose marks are those of what follows: past a comment, the next
// item's "-"). `tail` ends every item; `in` is the list's indentation.
struct Layout {
  int indent = 2;
  bool crlf = false;
  bool bom = false;
  std::string (*tail)(const std::string& in, int item, int last) = nullptr;
  std::string (*item)(const std::string& in, int item) = nullptr;  // in place of the usual one
  const char* after = "";                                          // after the list
};

constexpr int kItems = 300;

std::string sceneText(const Layout& l) {
  const std::string in(static_cast<std::size_t>(l.indent), ' ');
  std::string t = l.bom ? "\xEF\xBB\xBF" : "";
  t += "# generated\nscene: Woods\nsettings: {fog: 0.5,\n  sky: blue}\nobjects:  # every thing\n";
  for (int i = 0; i < kItems; ++i) {
    const std::string n = std::to_string(i);
    t += in + "# " + n + (i % 10 == 0 ? "\n\n" : "\n");
    if (l.item) {
      t += l.item(in, i);
      continue;
    }
    if (i % 7 == 3) {
      t += in + "-\n";
      continue;
    }
    t += in + "- name: \"Prop\\t" + n + "\"\n";
    t += in + "  tag: 'it''s #" + n + "'\n";
    t += in + "  position: &p" + n + " [" + n + ", 0.5, -" + n + "]\n";
    t += in + "  route: [Den1,\n" + in + "    Den2, {at: *p" + n + "}]\n";
    t += in + "  notes: |\n" + in + "    - not an item\n" + in + "    # nor a comment\n";
    t += in + "  children:\n";
    t += in + "  - name: Trunk  # a comment\n";
    t += in + "    components:\n" + in + "      - type: Collider\n" + in + "        size: [1, 2, 3]\n";
    t += in + "  -\n";
    t += in + "  last:\n";
    if (l.tail) t += l.tail(in, i, kItems - 1);
  }
  t += l.after;
  if (l.crlf) {
    std::string crlf;
    for (char c : t) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    t = crlf;
  }
  return t;
}

// Large files read node for node as yaml-cpp reads them, in every way they
// are written, and a fault near the end is found there.
TEST(YamlTree, ReadsLargeSceneFilesAsYamlCppsNodesDo) {
  struct Case {
    const char* name;
    Layout layout;
  };
  const Case cases[] = {
      {"as written", {}},
      {"list at the map's indentation", {.indent = 0}},
      {"windows line ends", {.crlf = true}},
      {"byte order mark", {.bom = true}},
      {"empty item after every item", {.tail = [](const std::string& in, int, int) { return in + "-\n"; }}},
      {"kept trailing lines of a block text",
       {.tail = [](const std::string& in, int, int) { return in + "  kept: |+\n" + in + "    text\n\n\n"; }}},
      {"quoted text with items' lines in it",
       {.item =
            [](const std::string& in, int i) {
              std::string item = in + "- \"one";
              for (int line = 0; line < 50 + i % 9 * 10; ++line) item += "\n" + in + "- two";
              return item + "\"\n";
            }}},
      {"flow list going on at the list's indentation",
       {.tail = [](const std::string& in, int, int) { return in + "  path: [1,\n" + in + "2]\n"; }}},
      {"alias to an earlier item",
       {.tail = [](const std::string& in, int i,
                   int) { return in + (i == 0 ? "  home: &home [0, 0, 0]\n" : "  back: *home\n"); }}},
      {"keys after the list", {.after = "end: true\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = sceneText(c.layout);
    ASSERT_GT(text.size(), 64u * 1024);
    EXPECT_EQ(differsOnText(text), "");
  }
  const std::string broken = sceneText({.tail = [](const std::string& in, int i, int last) {
    return i == last ? in + "  bad: a: b\n" : std::string();
  }});
  Tree tree;
  try {
    tree.parse(broken);
    ADD_FAILURE() << "no error";
  } catch (const YAML::ParserException& e) {
    EXPECT_GT(e.mark.pos, static_cast<int>(broken.size() * 9 / 10)) << "the fault is where it is";
  }
}

}  // namespace
}  // namespace prowl
