// The rules that give level objects without a look their built-in shape: by
// tag, then by the nearest group; faults name the file, line and field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "platform/render/gl/shape_rules.h"

namespace prowl {
namespace {

// Parses small rule texts and checks both the shapes they give to scene objects and the errors
// they report. The first test builds a tree of named objects and asks kindOf for each chosen one;
// the second feeds in faulty text and looks at the errors and the surviving rules.
TEST(ShapeRules, TagsWinOverGroupsAndTheNearestGroupCounts) {
  std::vector<SceneError> errors;
  const ShapeRules rules = parseShapeRules(
      "tags: {Water: water, Blood: puddle}\ngroups: {Trees: tree, Rocks: rock}\npuddleColor: [0.5, 0, 0]\n",
      "shapes.yaml", errors);
  ASSERT_TRUE(errors.empty()) << errors.front().text();
  Scene scene("Rules");
  SceneObject& trees = scene.create("Trees");
  SceneObject& rocks = scene.create("Rocks", &trees);
  SceneObject& rock = scene.create("Boulder", &rocks);
  SceneObject& pine = scene.create("Pine", &trees);
  SceneObject& pond = scene.create("Pond", &trees);
  pond.setTag("Water");
  SceneObject& loose = scene.create("Loose");
  struct Case {
    const SceneObject* object;
    ShapeKind want;
  };
  // Boulder sits under Rocks, itself under Trees, so the nearer group makes it a rock. Pond is
  // also under Trees, but its tag decides. Trees gets no shape from its own rule, which reaches
  // only the objects below it.
  for (const Case c :
       {Case{&rock, ShapeKind::Rock}, Case{&pine, ShapeKind::Tree}, Case{&pond, ShapeKind::Water},
        Case{&loose, ShapeKind::None}, Case{&trees, ShapeKind::None}})
    EXPECT_EQ(rules.kindOf(*c.object), c.want) << c.object->name();
  EXPECT_FLOAT_EQ(rules.puddle.r, 0.5f);
}

TEST(ShapeRules, FaultsNameTheLineAndTheFieldAndKeepTheRest) {
  std::vector<SceneError> errors;
  const ShapeRules rules =
      parseShapeRules("tags: {Water: lake, Blood: puddle}\ngrups: {Trees: tree}\n", "s.yaml", errors);
  // Fatal on a mismatch, because the checks below index both entries.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].line, 1);
  EXPECT_EQ(errors[0].field, "Water");
  // The search is case-sensitive, so repeating the tag "Water" would not satisfy it; the message
  // has to mention the shape name.
  EXPECT_NE(errors[0].message.find("water"), std::string::npos) << errors[0].text();
  EXPECT_EQ(errors[1].line, 2);
  EXPECT_NE(errors[1].message.find("groups"), std::string::npos) << errors[1].text();
  ASSERT_EQ(rules.tags.size(), 1u) << "the good rule is kept";
  EXPECT_EQ(rules.tags[0].first, "Blood");
}

}  // namespace
}  // namespace prowl
