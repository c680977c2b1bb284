// The scene readers' YAML tree against yaml-cpp's own nodes, which it
// replaces: the same kinds, texts, marks and entry order for every text.
#include "platform/scene/yaml_tree.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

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
  if (where(ours.mark()) != where(theirs.Mark()))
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
  std::istringstream in(text);
  Tree tree;
  tree.parse(in, text.size());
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
      // Empty values take the mark of what follows them.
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
      if (entry.path().extension() != ".yaml") continue;
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      std::string expected;
      try {
        YAML::Load(text.str());
      } catch (const YAML::Exception& e) {
        expected = e.what();
      }
      if (!expected.empty()) {
        std::istringstream again(text.str());
        Tree tree;
        try {
          tree.parse(again);
          ADD_FAILURE() << "read a file yaml-cpp refuses: " << expected;
        } catch (const YAML::Exception& e) {
          EXPECT_EQ(e.what(), expected);
        }
        continue;
      }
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
      {"a: [1, 2\nb: 3\n", 1, 1, "end of sequence flow not found"},
      {"a: *nowhere\n", 0, 3, "the referenced anchor is not defined"},
      {"a: b: c\n", 0, 4, "illegal map value"},
      {"a:\n  - x\n y: 2\n", 2, 1, "end of map not found"},
      // yaml-cpp would build the loop, and a reader walking it would never end.
      {"loop: &l [1, *l]\n", 0, 13, "an alias cannot stand inside the node it names"},
      {"loop: &l {self: *l}\n", 0, 16, "an alias cannot stand inside the node it names"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    Tree tree;
    try {
      tree.parse(in);
      ADD_FAILURE() << "no error";
    } catch (const YAML::ParserException& e) {
      EXPECT_EQ(e.mark.line, c.line);
      EXPECT_EQ(e.mark.column, c.column);
      EXPECT_EQ(e.msg, c.message);
    }
    EXPECT_TRUE(tree.root().isNull()) << "nothing is kept of a text that failed";
  }
}

}  // namespace
}  // namespace prowl
