// Broken scene files, one fault each: every one is refused whole, with one
// clear error at the right file, line and column, and nothing built.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/scene/scene_file.h"
#include "scene/scene_classes.h"

namespace prowl {
namespace {

struct BrokenFile {
  const char* file;       // under tests/fixtures/broken
  const char* errorFile;  // where the fault is, when not in `file` (a prefab it uses)
  int line, column;       // 0, 0: the file as a whole
  const char* message;    // a fragment of the error's text
};

// Objects nested `depth` deep in flow style, the innermost with a misspelt key.
std::string nestedObjects(int depth) {
  std::string text = "{name: Bad, postion: [0, 0, 0]}";
  for (int i = 1; i < depth; ++i) text = "{name: L" + std::to_string(i % 10) + ", children: [" + text + "]}";
  return "objects:\n  - " + text + "\n";
}

std::string repeated(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

std::vector<std::string> texts(const std::vector<SceneError>& errors) {
  std::vector<std::string> out;
  for (const SceneError& e : errors) out.push_back(e.text());
  return out;
}

void expectOneError(const std::string& path, const ProjectSettings& project, const std::string& errorFile,
                    int line, int column, const std::string& message) {
  const std::size_t liveBefore = HandleTable::live();
  std::vector<SceneError> errors;
  const std::unique_ptr<Scene> scene = loadSceneFile(path, "Broken", 1, project, errors);
  EXPECT_FALSE(scene);
  EXPECT_EQ(HandleTable::live(), liveBefore) << "something was built from a bad file";
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(texts(errors));
  const SceneError& e = errors[0];
  EXPECT_EQ(e.file, errorFile);
  EXPECT_EQ(e.line, line);
  EXPECT_EQ(e.column, column);
  EXPECT_NE(e.text().find(message), std::string::npos) << e.text();
  // The text starts with the place, as an editor that jumps to it reads it.
  const std::string place =
      e.file + (line ? ":" + std::to_string(line) + ":" + std::to_string(column) : "") + ": ";
  EXPECT_EQ(e.text().rfind(place, 0), 0u) << e.text();
  // The check without loading finds the same, as prowl validate prints it.
  EXPECT_EQ(texts(validateSceneFile(path, project)), texts(errors));
}

// Too large to keep as files, or too deep or too loopy for tools that walk
// YAML recursively, so these are written when the test runs.
TEST(BrokenSceneFiles, HugeDeepAndLoopingFilesAreRefusedWithoutRunningOutOfStack) {
  scene_test::registerSceneClasses();
  struct Made {
    const char* name;
    std::string text;
    int line, column;
    const char* message;
  };
  const Made cases[] = {
      {"huge_array.yaml", "objects:\n  - name: Player\n    rotation: [" + repeated("0, ", 99999) + "0]\n", 3,
       15, "\"rotation\": expected [x, y, z], got a list of 100000"},
      // Far past the parser's depth limit: it must stop, not recurse on.
      // The fault is where the nesting goes one level too deep.
      {"deep_brackets.yaml",
       "objects:\n  - name: Player\n    position: " + repeated("[", 100000) + repeated("]", 100000) + "\n", 3,
       512, "not valid YAML: nested more than 499 levels deep"},
      {"deep_children.yaml", nestedObjects(5000), 2, 5483,
       "not valid YAML: nested more than 499 levels deep"},
      // An object that holds itself, which yaml-cpp would build into a loop.
      {"alias_loop.yaml", "objects:\n  - &self\n    name: Player\n    children: [*self]\n", 4, 16,
       "not valid YAML: an alias cannot stand inside the node it names"},
      // Just inside it: the loader walks every level and finds the fault at the bottom.
      {"deep_objects.yaml", nestedObjects(240), 2, 5275,
       "\"postion\": not a key of an object (did you mean \"position\"?)"},
  };
  std::string pattern = (std::filesystem::temp_directory_path() / "prowl-broken-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  ProjectSettings project;
  project.contentRoot = pattern;
  for (const Made& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = project.contentRoot + "/" + c.name;
    std::ofstream(path, std::ios::binary) << c.text;
    expectOneError(path, project, path, c.line, c.column, c.message);
  }
  std::error_code ec;
  std::filesystem::remove_all(pattern, ec);
}

TEST(BrokenSceneFiles, EachIsRefusedWithOneErrorAtItsPlace) {
  scene_test::registerSceneClasses();
  ProjectSettings project;
  project.contentRoot = std::string(PROWL_TEST_FIXTURES) + "/broken";
  // Listed, so that checking it alone also knows the name it is loaded under.
  project.buildOrder = {{"Broken", "wrong_scene_name.yaml"}};
  const BrokenFile cases[] = {
      // The file as a whole.
      {"empty.yaml", nullptr, 1, 1, "the file is empty; a scene file has \"objects:\""},
      {"only_comment.yaml", nullptr, 1, 1, "the file is empty; a scene file has \"objects:\""},
      {"a_folder.yaml", nullptr, 0, 0, "this is a folder, not a file"},
      {"not_a_map.yaml", nullptr, 1, 1, "a scene file is a map with \"objects:\", got a list"},
      {"objects_not_a_list.yaml", nullptr, 2, 3, "\"objects\": expected a list of objects, got a map"},
      {"wrong_scene_name.yaml", nullptr, 1, 8,
       "\"scene\": the file names the scene \"Elsewhere\", but the project loads it as \"Broken\""},
      // Bytes and syntax.
      // A value left blank is pointed at by its key.
      {"blank_value.yaml", nullptr, 3, 5, "\"position\": expected [x, y, z], got nothing"},
      {"not_utf8.yaml", nullptr, 2, 13, "not UTF-8 text: the byte 0xFF cannot stand here"},
      {"control_char.yaml", nullptr, 3, 12, "a control character (0x01) is not allowed in a YAML file"},
      {"tab_indent.yaml", nullptr, 3, 1, "not valid YAML: found a tab character that violates indentation"},
      {"bad_indent.yaml", nullptr, 3, 9, "not valid YAML: mapping values are not allowed in this context"},
      {"unclosed_map.yaml", nullptr, 4, 9,
       "not valid YAML: did not find expected ',' or '}' (while parsing a flow mapping at line 3, column "
       "15)"},
      {"stray_bracket.yaml", nullptr, 4, 37,
       "not valid YAML: did not find expected key (while parsing a block mapping at line 2, column 5)"},
      // Names that must be unique or well formed.
      {"duplicate_key.yaml", nullptr, 4, 5, "\"name\": given twice (first on line 2)"},
      {"duplicate_field.yaml", nullptr, 6, 9, "\"speed\": given twice (first on line 5)"},
      {"duplicate_roots.yaml", nullptr, 7, 17,
       "field \"target\" of SceneKinds: the path \"Herd\" is ambiguous: the scene has 2 root objects named "
       "\"Herd\""},
      {"name_with_slash.yaml", nullptr, 2, 11,
       "\"name\": an object name cannot contain \"/\": it separates the names in a path"},
      {"object_without_name.yaml", nullptr, 2, 5, "\"name\": an object needs a name"},
      {"empty_path_name.yaml", nullptr, 5, 17,
       "field \"target\" of SceneKinds: the path \"Player/\" has an empty name in it"},
      // Unknown classes, fields and keys.
      {"unknown_component.yaml", nullptr, 4, 15, "\"type\": unknown component class \"SceneWhatever\""},
      {"unknown_field.yaml", nullptr, 5, 9,
       "field \"velocity\" of SceneKinds: SceneKinds has no such field; its fields are \"flag\", \"count\""},
      {"unknown_object_key.yaml", nullptr, 3, 5,
       "\"colour\": not a key of an object; it takes \"name\", \"tag\""},
      // A wrong value for each kind of field.
      {"wrong_bool.yaml", nullptr, 5, 15,
       "field \"flag\" of SceneKinds: expected true or false, got \"maybe\""},
      {"wrong_enabled.yaml", nullptr, 5, 18,
       "field \"enabled\" of SceneKinds: expected true or false, got \"sometimes\""},
      {"wrong_int.yaml", nullptr, 5, 16,
       "field \"count\" of SceneKinds: expected a whole number, got \"2.5\""},
      {"int_overflow.yaml", nullptr, 5, 16,
       "field \"count\" of SceneKinds: expected a whole number, got \"99999999999\""},
      {"wrong_float.yaml", nullptr, 5, 16, "field \"speed\" of SceneKinds: expected a number, got \".nan\""},
      {"wrong_text.yaml", nullptr, 5, 16, "field \"label\" of SceneKinds: expected text, got a list"},
      {"wrong_vector.yaml", nullptr, 5, 21, "field \"offset\" of SceneKinds: expected a number, got \"two\""},
      {"wrong_colour.yaml", nullptr, 5, 15,
       "field \"tint\" of SceneKinds: expected [r, g, b] or [r, g, b, a], got a list of 2"},
      {"wrong_reference.yaml", nullptr, 5, 17,
       "field \"target\" of SceneKinds: expected a path like \"Parent/Child\", got a map"},
      {"wrong_reference_list.yaml", nullptr, 5, 17,
       "field \"points\" of SceneKinds: expected a list of paths, got \"3\""},
      {"wrong_number_list.yaml", nullptr, 5, 24,
       "field \"weights\" of SceneKinds: expected a number, got \"heavy\""},
      {"wrong_text_list.yaml", nullptr, 5, 16,
       "field \"words\" of SceneKinds: expected a list of texts, got a map"},
      {"wrong_bindings.yaml", nullptr, 5, 18,
       "field \"onClick\" of SceneKinds: expected a list of bindings, got \"Player\""},
      {"wrong_choice.yaml", nullptr, 5, 15,
       "field \"mood\" of SceneKinds: expected one of Calm, Wild, got \"Angry\""},
      // References and bindings.
      {"broken_reference.yaml", nullptr, 8, 17,
       "field \"target\" of SceneKinds: no object \"Player/Hat\": \"Player\" has no child \"Hat\""},
      {"reference_wrong_component.yaml", nullptr, 6, 16,
       "field \"panel\" of SceneKinds: object \"Player\" has no ScenePanel component"},
      {"unknown_method.yaml", nullptr, 9, 59,
       "field \"onClick\" of SceneKinds: ScenePanel has no method \"explode\"; its methods are \"show\", "
       "\"setLevel\" or \"open\""},
      {"binding_wrong_component.yaml", nullptr, 6, 61,
       "field \"onClick\" of SceneKinds: SceneKinds has no method \"show\"; it has no methods"},
      {"binding_wrong_argument.yaml", nullptr, 9, 79,
       "field \"onClick\" of SceneKinds: the argument of ScenePanel.setLevel: expected a whole number, got "
       "\"2.5\""},
      {"binding_without_target.yaml", nullptr, 9, 13,
       "field \"onClick\" of SceneKinds: a binding needs a \"target\""},
      // Prefabs.
      {"prefab_missing.yaml", nullptr, 2, 13,
       "\"prefab\": no prefab file \"prefabs/Nowhere.yaml\" (looked for "},
      {"prefab_self.yaml", "prefabs/Self.yaml", 4, 15,
       "\"prefab\": the prefab contains itself: prefabs/Self.yaml -> prefabs/Self.yaml"},
      {"prefab_cycle.yaml", "prefabs/Pong.yaml", 4, 15,
       "\"prefab\": the prefab contains itself: prefabs/Ping.yaml -> prefabs/Pong.yaml -> prefabs/Ping.yaml"},
      {"override_bad_path.yaml", nullptr, 4, 7,
       "field \"speed\" of SceneSpinner: the prefab has no object \"Tail\": its root has no child \"Tail\""},
  };
  for (const BrokenFile& c : cases) {
    SCOPED_TRACE(c.file);
    expectOneError(project.contentRoot + "/" + c.file, project,
                   project.contentRoot + "/" + (c.errorFile ? c.errorFile : c.file), c.line, c.column,
                   c.message);
  }
}

}  // namespace
}  // namespace prowl
