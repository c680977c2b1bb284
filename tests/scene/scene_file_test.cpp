/*
 * Loads scene and project files and compares what comes out, down to exact error texts. Each load
 * fills a list of errors and gives back a scene or a success flag, so a test first asserts on that
 * result and prints the errors if it is wrong. The scene tests register the fixture classes before
 * loading, then look objects up by path and compare references by address. Faulty scene files go
 * through both loading and validation, which must report the same texts. The project tests read
 * settings only and need no classes.
 */
#include "platform/scene/scene_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "scene/scene_classes.h"

namespace prowl {
namespace {

using scene_test::fixture;
using scene_test::fixtureProject;
using scene_test::SceneBox;
using scene_test::SceneKinds;
using scene_test::ScenePanel;
using scene_test::SceneSpinner;

// Flattens each error to its full text, place included, so that whole lists compare in one
// assertion, order and count included, and a failure prints readable lines.
std::vector<std::string> texts(const std::vector<SceneError>& errors) {
  std::vector<std::string> out;
  for (const SceneError& e : errors) out.push_back(e.text());
  return out;
}

// Throws instead of returning null, so a wrong path ends the test with that path in the message
// rather than with a null dereference.
SceneObject& at(const Scene& scene, const char* path) {
  SceneObject* o = scene.findPath(path);
  if (!o) throw std::runtime_error(std::string("no object at ") + path);
  return *o;
}

TEST(SceneFile, BuildsNestedObjectsWithEveryKindOfFieldAndReference) {
  scene_test::registerSceneClasses();
  std::vector<SceneError> errors;
  // The index 4 differs on purpose from the 0 that Nested has in the project's build order: the
  // scene must carry the index the caller passed.
  std::unique_ptr<Scene> scene = loadSceneFile(fixture("nested.yaml"), "Nested", 4, fixtureProject(), errors);
  ASSERT_TRUE(scene) << ::testing::PrintToString(texts(errors));
  EXPECT_EQ(scene->name(), "Nested");
  EXPECT_EQ(scene->buildIndex(), 4);
  // The four roots Player, Canvas, Crate and Pts, and below them Head, Eyes, Pause, A and B, make
  // nine.
  EXPECT_EQ(scene->objectCount(), 9u);
  ASSERT_EQ(scene->roots().size(), 4u);
  EXPECT_EQ(scene->roots()[1]->name(), "Canvas");

  SceneObject& player = at(*scene, "Player");
  EXPECT_EQ(player.tag(), "target");
  EXPECT_EQ(at(*scene, "Canvas").tag(), "Untagged");
  EXPECT_EQ(player.transform().localPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(player.transform().localScale(), Vec3(2, 2, 2));
  // Compared by angle, since building a rotation from Euler angles rounds and exact equality of
  // the components would be too strict.
  EXPECT_LT(angleBetween(player.transform().localRotation(), Quat::euler(0, 90, 0)), 0.01f);
  // Children are placed in their parent's frame.
  EXPECT_EQ(at(*scene, "Player/Head/Eyes").parent(), &at(*scene, "Player/Head"));

  // Inactive object and disabled component are separate switches, both off here, and find must
  // still return the panel.
  SceneObject& pause = at(*scene, "Canvas/Pause");
  EXPECT_FALSE(pause.activeSelf());
  auto* panel = pause.find<ScenePanel>();
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->enabled());

  auto* k = player.find<SceneKinds>();
  ASSERT_TRUE(k);
  EXPECT_TRUE(k->flag);
  EXPECT_EQ(k->count, 7);
  EXPECT_FLOAT_EQ(k->speed, 2.5f);
  EXPECT_EQ(k->label, "hello");
  EXPECT_EQ(k->offset, Vec3(0, 1, -1));
  EXPECT_EQ(k->tint, (Color{1, 0.5f, 0.25f, 1}));
  EXPECT_EQ(k->weights, (std::vector<float>{0.5f, 1}));
  EXPECT_EQ(k->words, (std::vector<std::string>{"run", "hide"}));
  EXPECT_EQ(k->mood, SceneKinds::Mood::Wild);
  EXPECT_EQ(k->target.tryGet(), &at(*scene, "Player/Head/Eyes"));
  EXPECT_EQ(k->panel.tryGet(), panel);
  EXPECT_EQ(k->shape.tryGet(), at(*scene, "Crate").find<SceneBox>());
  ASSERT_EQ(k->points.size(), 3u);
  EXPECT_EQ(k->points[0].tryGet(), &at(*scene, "Pts/A"));
  // An entry left unset keeps its place in the list, so B stays at index 2 and the size is three.
  EXPECT_FALSE(k->points[1].isSet());
  EXPECT_EQ(k->points[2].tryGet(), &at(*scene, "Pts/B"));
  EXPECT_EQ(k->creates, 0) << "a detached scene runs no hooks";

  // The bindings call through the engine as a button would.
  ASSERT_EQ(k->onClick.size(), 4u);
  for (const Binding& b : k->onClick) EXPECT_EQ(b.target.tryGet(), panel);
  // The engine takes the scene over, so scene is null after activate and at(*scene, ...) can no
  // longer be used. The checks below go through k and panel, which point into the scene the engine
  // now holds.
  Engine engine(fixtureProject());
  engine.activate(std::move(scene));
  // Calls run in list order, and the order matters: the third binding carries the panel as its
  // reference, while the last passes none and so leaves opened unset. The panel is disabled on an
  // inactive object, yet every call must succeed.
  for (const Binding& b : k->onClick) EXPECT_TRUE(engine.call(b)) << b.method;
  EXPECT_EQ(panel->shown, 1);
  EXPECT_EQ(panel->level, 3);
  EXPECT_FALSE(panel->opened.isSet()) << "the last binding opens no panel";
  EXPECT_EQ(k->onClick[2].reference.target(), panel);
}

struct Fault {
  const char* file;  // under the fixture folder
  int line, column;
  // A component's field is written as Class.field, such as SceneKinds.speed; a key of the object
  // itself stands alone, such as rotation.
  const char* field;
  std::string message;
};

TEST(SceneFile, ReportsEveryFaultWithFileLineColumnAndField) {
  scene_test::registerSceneClasses();
  const ProjectSettings project = fixtureProject();
  const std::string missing = project.contentRoot + "/prefabs/Missing.yaml";
  // Compared index by index, so the rows follow the order in which the loader reports. Adding or
  // removing a line in broken.yaml shifts the numbers of all rows after it. The loop is reported
  // in LoopB.yaml, where LoopA is named for the second time.
  const std::vector<Fault> expected = {
      {"broken.yaml", 4, 5, "postion", "not a key of an object (did you mean \"position\"?)"},
      {"broken.yaml", 5, 15, "rotation", "expected [x, y, z], got a list of 2"},
      {"broken.yaml", 8, 16, "SceneKinds.speed", "expected a number, got \"fast\""},
      {"broken.yaml", 9, 9, "SceneKinds.sped", "SceneKinds has no such field (did you mean \"speed\"?)"},
      {"broken.yaml", 10, 17, "SceneKinds.target",
       "no object \"Player/Hed\": \"Player\" has no child \"Hed\" (did you mean \"Head\"?)"},
      {"broken.yaml", 11, 16, "SceneKinds.panel", "object \"Player\" has no ScenePanel component"},
      {"broken.yaml", 12, 18, "SceneKinds.points",
       "the path \"Pts/A\" is ambiguous: \"Pts\" has 2 children named \"A\""},
      {"broken.yaml", 12, 25, "SceneKinds.points", "no object \"Pts/C\": \"Pts\" has no child \"C\""},
      {"broken.yaml", 14, 59, "SceneKinds.onClick",
       "ScenePanel has no method \"sho\" (did you mean \"show\"?)"},
      {"broken.yaml", 15, 79, "SceneKinds.onClick",
       "the argument of ScenePanel.setLevel: expected a whole number, got \"high\""},
      {"broken.yaml", 19, 19, "type",
       "unknown component class \"SceneSpinnr\" (did you mean \"SceneSpinner\"?)"},
      {"broken.yaml", 21, 13, "prefab",
       "no prefab file \"prefabs/Missing.yaml\" (looked for " + missing + ")"},
      {"broken.yaml", 25, 7, "SceneSpinner.speed",
       "the prefab has no object \"Legs/Leg9\": \"Legs\" has no child \"Leg9\""},
      {"broken.yaml", 26, 7, "SceneKinds.speeed", "SceneKinds has no such field (did you mean \"speed\"?)"},
      {"prefabs/LoopB.yaml", 4, 15, "prefab",
       "the prefab contains itself: prefabs/LoopA.yaml -> prefabs/LoopB.yaml -> prefabs/LoopA.yaml"},
  };

  // Taken before the load, so the check compares against whatever was already alive instead of
  // assuming zero.
  const std::size_t liveBefore = HandleTable::live();
  std::vector<SceneError> errors;
  EXPECT_FALSE(loadSceneFile(fixture("broken.yaml"), "Broken", 2, project, errors));
  EXPECT_EQ(HandleTable::live(), liveBefore) << "nothing may be built from a bad file";

  // Must stop the test on a mismatch, because the loop below indexes errors by the size of
  // expected.
  ASSERT_EQ(errors.size(), expected.size()) << ::testing::PrintToString(texts(errors));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Fault& f = expected[i];
    SCOPED_TRACE(errors[i].text());
    EXPECT_EQ(errors[i].file, fixture(f.file));
    EXPECT_EQ(errors[i].line, f.line);
    EXPECT_EQ(errors[i].column, f.column);
    EXPECT_EQ(errors[i].field, f.field);
    EXPECT_EQ(errors[i].message, f.message);
  }
  // The full text is put together from the parts checked above: SceneKinds.speed becomes field
  // "speed" of SceneKinds, while a bare key is only quoted.
  EXPECT_EQ(errors[2].text(),
            fixture("broken.yaml") + ":8:16: field \"speed\" of SceneKinds: expected a number, got \"fast\"");
  EXPECT_EQ(errors[1].text(),
            fixture("broken.yaml") + ":5:15: \"rotation\": expected [x, y, z], got a list of 2");
  EXPECT_EQ(texts(validateSceneFile(fixture("broken.yaml"), project)), texts(errors));
}

TEST(SceneFile, ValidatesScenesAndPrefabsAsWholeFiles) {
  scene_test::registerSceneClasses();
  struct Case {
    const char* file;
    std::vector<std::string> errors;  // paths under the fixture folder
  };
  // The fault belongs to the prefab file, so its place is there even when a scene using the prefab
  // is checked.
  const std::string badLeg =
      "prefabs/BadLeg.yaml:5:15: field \"target\" of SceneSpinner: no object \"Foot\": the prefab root has "
      "no child "
      "\"Foot\"";
  const Case cases[] = {
      {"herd.yaml", {}},
      {"prefabs/Deer.yaml", {}},
      {"prefabs/BadLeg.yaml", {badLeg}},
      {"twice.yaml", {badLeg}},  // once, however often the prefab is used
      {"syntax.yaml",
       {"syntax.yaml:4:9: not valid YAML: did not find expected ',' or ']' (while parsing a flow sequence at "
        "line 3, column 15)"}},
      {"nowhere.yaml", {"nowhere.yaml: no such file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> expected;
    // Puts the fixture folder in front of the whole text, which works only because each expected
    // error begins with its file's relative path.
    for (const std::string& e : c.errors) expected.push_back(fixture(e));
    EXPECT_EQ(texts(validateSceneFile(fixture(c.file), fixtureProject())), expected);
  }
}

TEST(SceneFile, PrefabInstancesTakeOverridesAndReferToTheirOwnObjects) {
  scene_test::registerSceneClasses();
  std::vector<SceneError> errors;
  std::unique_ptr<Scene> scene = loadSceneFile(fixture("herd.yaml"), "Herd", 1, fixtureProject(), errors);
  ASSERT_TRUE(scene) << ::testing::PrintToString(texts(errors));
  ASSERT_EQ(scene->roots().size(), 3u);
  EXPECT_EQ(scene->roots()[1]->name(), "Deer1");
  EXPECT_EQ(scene->roots()[2]->name(), "Deer");

  struct Instance {
    const char* root;
    Vec3 position;
    float speed, leg1Speed;
    bool leg2Enabled;
    std::vector<const char*> points;  // scene paths
  };
  // The rows differ in speed, Leg1's speed and Leg2's switch, so an override leaking from one
  // instance into the other would show: Leg1 turns at 8 in Deer1 but at 5 in Deer.
  const Instance instances[] = {
      {"Deer1", {5, 0, 0}, 3, 8, false, {"Pen/Gate", "Deer1/Legs/Leg1"}},
      {"Deer", {0, 0, 0}, 1, 5, true, {"Deer", "Deer/Legs/Leg2"}},
  };
  for (const Instance& in : instances) {
    SCOPED_TRACE(in.root);
    const std::string root = in.root;
    SceneObject& deer = at(*scene, in.root);
    EXPECT_EQ(deer.tag(), "animal");
    EXPECT_EQ(deer.transform().localPosition(), in.position);
    auto* k = deer.find<SceneKinds>();
    ASSERT_TRUE(k);
    EXPECT_FLOAT_EQ(k->speed, in.speed);
    // The same reference must resolve inside each instance: Deer1 gets Deer1/Legs/Leg1 and never
    // the leg of Deer.
    EXPECT_EQ(k->target.tryGet(), &at(*scene, (root + "/Legs/Leg1").c_str()));
    ASSERT_EQ(k->points.size(), in.points.size());
    // Deer1's list reaches out of the instance to Pen/Gate, while Deer's names its own root and
    // leg.
    for (std::size_t i = 0; i < in.points.size(); ++i)
      EXPECT_EQ(k->points[i].tryGet(), &at(*scene, in.points[i]));

    auto* leg1 = at(*scene, (root + "/Legs/Leg1").c_str()).find<SceneSpinner>();
    auto* leg2 = at(*scene, (root + "/Legs/Leg2").c_str()).find<SceneSpinner>();
    ASSERT_TRUE(leg1 && leg2);
    EXPECT_FLOAT_EQ(leg1->speed, in.leg1Speed);
    // Leg2 keeps speed 6 in both instances although its enabled state differs, so overriding one
    // value leaves the others alone.
    EXPECT_FLOAT_EQ(leg2->speed, 6);
    EXPECT_EQ(leg2->enabled(), in.leg2Enabled);

    // A prefab inside the prefab: renamed, its own "." kept, and overridden
    // with a path from the outer prefab's root.
    SceneObject& bell = at(*scene, (root + "/Bell").c_str());
    auto* ring = bell.find<SceneSpinner>();
    ASSERT_TRUE(ring);
    EXPECT_FLOAT_EQ(ring->speed, 9);
    EXPECT_EQ(ring->anchor.tryGet(), &bell);
    EXPECT_EQ(ring->target.tryGet(), &at(*scene, (root + "/Legs/Leg2").c_str()));
  }
}

TEST(ProjectFile, ReadsTheGameProject) {
  ProjectSettings project;
  std::vector<SceneError> errors;
  ASSERT_TRUE(loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", project, errors))
      << ::testing::PrintToString(texts(errors));
  // Splash, Menu and 40 levels.
  ASSERT_EQ(project.buildOrder.size(), 42u);
  EXPECT_EQ(project.buildIndexOf("Splash"), 0);
  EXPECT_EQ(project.buildIndexOf("Menu"), 1);
  // Two scenes come before the levels, so level n sits at n + 1: Level01 at 2 and Level40 at 41,
  // the last index. The number is padded to two digits in both the name and the file.
  for (int level = 1; level <= 40; ++level) {
    char name[16], file[32];
    std::snprintf(name, sizeof name, "Level%02d", level);
    std::snprintf(file, sizeof file, "scenes/Level%02d.yaml", level);
    EXPECT_EQ(project.buildIndexOf(name), level + 1) << name;
    EXPECT_EQ(project.buildOrder[level + 1].file, file);
  }
  ASSERT_TRUE(project.find("Demo"));
  // A scene outside the build order is still found by name, but its index is -1.
  EXPECT_EQ(project.buildIndexOf("Demo"), -1);
  EXPECT_EQ(project.resolve(project.find("Demo")->file), project.contentRoot + "/scenes/Demo.yaml");
  EXPECT_DOUBLE_EQ(project.stepSeconds, 0.02);
  EXPECT_EQ(project.maxStepsPerFrame, 8);
  EXPECT_DOUBLE_EQ(project.maxFrameDelta, 1.0 / 3.0);
  EXPECT_EQ(project.qualityPresets, (std::vector<std::string>{"Low", "Medium", "High"}));
  // An index into the presets above, so 1 means Medium.
  EXPECT_EQ(project.defaultQuality, 1);
  EXPECT_GE(project.loadObjectsPerFrame, 1);
}

TEST(ProjectFile, ReportsEveryFaultAndKeepsTheSettings) {
  ProjectSettings project;
  // Set beforehand so the test can see that a failed load leaves the caller's settings as they
  // were.
  project.maxStepsPerFrame = 5;
  std::vector<SceneError> errors;
  EXPECT_FALSE(loadProject(fixture("bad_project.yaml"), project, errors));
  EXPECT_EQ(project.maxStepsPerFrame, 5);
  const std::string f = fixture("bad_project.yaml");
  // Reading goes on after a fault, so all five come back from one load, in line order. The last
  // shows the range being derived from the file: an allowed index of 0 to 1 means two presets, and
  // 2 is one past the end.
  EXPECT_EQ(texts(errors),
            (std::vector<std::string>{
                f + ":2:24: \"buildOrder\": no scene file \"scenes/Menu.yaml\" (looked for " +
                    fixture("scenes/Menu.yaml") + ")",
                f + ":3:12: \"buildOrder\": the scene name \"Menu\" is used twice (first on line 2)",
                f + ":5:14: \"stepSeconds\": expected a positive number of seconds (such as 0.02 or "
                    "1/3), got \"0\"",
                f + ":6:19: \"maxStepsPerFrame\": expected a whole number from 1 to 100, got \"2.5\"",
                f + ":9:12: \"quality\": default: expected a preset index from 0 to 1, got \"2\"",
            }));
}

}  // namespace
}  // namespace prowl
