// Inputs the fuzz targets (fuzz/) and their runs turned up, kept so the
// loaders go on refusing them quickly and plainly.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/scene_file.h"
#include "scene/scene_classes.h"

namespace prowl {
namespace {

using scene_test::fixture;
using scene_test::fixtureProject;

constexpr const char* kTooManyRepeats =
    "not valid YAML: aliases here repeat more than 100000 nodes; write the repeated parts out instead";

TEST(SceneFileAliases, AFewAliasesBuildEveryObjectTheyName) {
  std::vector<SceneError> errors;
  std::unique_ptr<Scene> scene =
      loadSceneFile(fixture("alias_tree.yaml"), "AliasTree", -1, fixtureProject(), errors);
  ASSERT_TRUE(scene) << (errors.empty() ? "" : errors[0].text());
  // The holder, o0 to o4 under it, and under each o(n) two copies of o(n-1).
  EXPECT_EQ(scene->objectCount(), 1u + 1 + 3 + 7 + 15 + 31);
  EXPECT_TRUE(scene->findPath("Holder/o4/o3/o2/o1/o0"));
  EXPECT_TRUE(validateSceneFile(fixture("alias_tree.yaml"), fixtureProject()).empty());
}

// alias_tree.yaml grown to 24 objects: each line doubles the objects before
// it, and loading or checking the file used to build or walk all 2^24 of
// them. Written at run time, as the fixtures must all read as yaml-cpp reads
// them, and yaml-cpp takes this file.
TEST(SceneFileAliases, AliasesStandingForMillionsOfNodesAreOneFaultAtTheirLine) {
  const std::string file = ::testing::TempDir() + "alias_bomb.yaml";
  {
    std::ofstream out(file);
    out << "scene: AliasBomb\nobjects:\n  - name: Holder\n    children:\n      - &o0 {name: o0}\n";
    for (int i = 1; i <= 24; ++i)
      out << "      - &o" << i << " {name: o" << i << ", children: [*o" << i - 1 << ", *o" << i - 1 << "]}\n";
  }
  // Line 19 holds o14, the first to repeat more than 100000 objects.
  const std::string expected = file + ":19:36: " + kTooManyRepeats;

  std::vector<SceneError> errors;
  EXPECT_FALSE(loadSceneFile(file, "AliasBomb", -1, fixtureProject(), errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text(), expected);

  const std::vector<SceneError> checked = validateSceneFile(file, fixtureProject());
  ASSERT_EQ(checked.size(), 1u);
  EXPECT_EQ(checked[0].text(), expected);
  std::remove(file.c_str());
}

}  // namespace
}  // namespace prowl
