/*
 * Checks how a scene's objects are found and how their poses combine: lookups by name, tag and
 * path, then the world positions and axes a child gets from its parents. Most tests are tables,
 * where one loop puts each row through the same checks and SCOPED_TRACE names the row in a
 * failure. The pose tables build a fresh scene per row, while the rows of the tag-change test
 * share one scene and start from what the row before left, so their order matters. Positions and
 * axes are compared within a small tolerance, since rotated vectors come out inexact in floating
 * point.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace prowl {
namespace {

// Checks each component on its own without stopping, so one bad vector reports all its wrong
// components. A failure points at these lines, not at the caller, which is why the table loops set
// a trace first.
void expectNear(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

struct QueryCase {
  const char* name;
  std::function<SceneObject*(const Scene&)> query;
  const char* expectedPath;  // null: nothing found
};

TEST(SceneTree, FindsByNameTagChildAndPath) {
  Scene s("Woods");
  SceneObject& root = s.create("Root");
  root.setTag("Player");
  SceneObject& body = s.create("Body", &root);
  s.create("Head", &body);
  SceneObject& hidden = s.create("Hidden", &root);
  hidden.setTag("Enemy");
  s.create("Inner", &hidden).setTag("Enemy");
  s.create("Body", &hidden);
  // Hidden and Inner carry the same tag and come earlier in depth-first order, so a tag query that
  // ignored the active state would return Root/Hidden instead of Other.
  s.create("Other").setTag("Enemy");
  s.create("Last").setTag("Enemy");
  // Switching off this one object must also hide Inner and the second Body from find and the tag
  // queries, although neither is switched off itself.
  hidden.setActive(false);

  // The rows fix a split: find and findWithTag pass over inactive objects, while child and
  // findPath still reach them.
  const std::vector<QueryCase> cases = {
      {"name, depth first", [](const Scene& sc) { return sc.find("Head"); }, "Root/Body/Head"},
      {"name of an inactive object", [](const Scene& sc) { return sc.find("Hidden"); }, nullptr},
      {"name under an inactive parent", [](const Scene& sc) { return sc.find("Inner"); }, nullptr},
      {"first of a repeated name", [](const Scene& sc) { return sc.find("Body"); }, "Root/Body"},
      {"tag skips inactive objects", [](const Scene& sc) { return sc.findWithTag("Enemy"); }, "Other"},
      {"tag of a root", [](const Scene& sc) { return sc.findWithTag("Player"); }, "Root"},
      {"unused tag", [](const Scene& sc) { return sc.findWithTag("Deer"); }, nullptr},
      {"direct child, inactive too", [](const Scene& sc) { return sc.find("Root")->child("Hidden"); },
       "Root/Hidden"},
      {"grandchild is not a child", [](const Scene& sc) { return sc.find("Root")->child("Head"); }, nullptr},
      {"path through an inactive object", [](const Scene& sc) { return sc.findPath("Root/Hidden/Inner"); },
       "Root/Hidden/Inner"},
      {"path picks the child under the named parent",
       [](const Scene& sc) { return sc.findPath("Root/Hidden/Body"); }, "Root/Hidden/Body"},
      {"path with a missing part", [](const Scene& sc) { return sc.findPath("Root/Nope/Head"); }, nullptr},
      {"path must start at a root", [](const Scene& sc) { return sc.findPath("Body/Head"); }, nullptr},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject* hit = c.query(s);
    if (!c.expectedPath) {
      EXPECT_EQ(hit, nullptr);
    } else {
      // ASSERT leaves the whole test on a miss, because the next line dereferences the pointer.
      ASSERT_NE(hit, nullptr);
      EXPECT_EQ(hit->path(), c.expectedPath);
      // The path must lead back to the very same object, which works here because no two objects
      // share a full path.
      EXPECT_EQ(s.findPath(c.expectedPath), hit);
    }
  }
  std::vector<std::string> enemies;
  for (SceneObject* o : s.findAllWithTag("Enemy")) enemies.push_back(o->path());
  EXPECT_EQ(enemies, (std::vector<std::string>{"Other", "Last"}));
}

// The tag lists are kept between calls: each change to the tree or a tag
// must show in the next query, in depth-first order, active objects only.
TEST(SceneTree, TagQueriesFollowEveryChangeToTheTree) {
  Scene s("Herd");
  SceneObject& herd = s.create("Herd");
  SceneObject& a = s.create("A", &herd);
  a.setTag("Animal");
  SceneObject& b = s.create("B");
  b.setTag("Animal");
  // Asks through all three tag queries and requires them to agree on content and order. The checks
  // are EXPECT because ASSERT returns without a value, which a lambda returning a list cannot do.
  auto animals = [&s] {
    std::vector<std::string> out;
    for (SceneObject* o : s.findAllWithTag("Animal")) out.push_back(o->path());
    std::vector<std::string> visited;
    s.forEachWithTag("Animal", [&](SceneObject& o) { visited.push_back(o.path()); });
    EXPECT_EQ(visited, out);
    const SceneObject* first = s.findWithTag("Animal");
    EXPECT_EQ(first ? first->path() : std::string(), out.empty() ? std::string() : out.front());
    return out;
  };
  using Paths = std::vector<std::string>;
  // Querying before the first change gets the tag list built, so the first step already tests a
  // kept list going out of date.
  ASSERT_EQ(animals(), (Paths{"Herd/A", "B"}));
  struct Step {
    const char* what;
    std::function<void()> change;
    Paths expected;
  };
  SceneObject* c = nullptr;
  // Order follows the tree, not the time of tagging: A gets its tag back after C was tagged, yet
  // is listed before it. Moving an object puts it last among its new siblings, so B lands after C,
  // and A, made a root again, follows everything under Herd.
  const Step steps[] = {
      {"a new object tagged after it was made",
       [&] {
         c = &s.create("C", &herd);
         c->setTag("Animal");
       },
       {"Herd/A", "Herd/C", "B"}},
      {"a tag taken away", [&] { a.setTag("Untagged"); }, {"Herd/C", "B"}},
      {"a tag given back", [&] { a.setTag("Animal"); }, {"Herd/A", "Herd/C", "B"}},
      {"a parent switched off", [&] { herd.setActive(false); }, {"B"}},
      {"and on again", [&] { herd.setActive(true); }, {"Herd/A", "Herd/C", "B"}},
      {"an object moved under another", [&] { b.setParent(&herd); }, {"Herd/A", "Herd/C", "Herd/B"}},
      {"a root moved to the end", [&] { a.setParent(nullptr); }, {"Herd/C", "Herd/B", "A"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    EXPECT_EQ(animals(), step.expected);
  }
  EXPECT_EQ(s.findAllWithTag("Nothing").size(), 0u);
  EXPECT_EQ(s.findWithTag("Nothing"), nullptr);
}

// Angles are in degrees. childLocal serves twice, as the position set on the child and as the
// result expected when the world position is converted back.
struct PoseCase {
  const char* name;
  Vec3 parentPosition;
  Vec3 parentEuler;
  float parentScale;
  Vec3 childLocal;
  Vec3 expectedWorld;
};

// Scale applies first, then rotation, then the parent's position. With scale 2 and a quarter turn
// about y, (0,0,1) becomes (0,0,2) and then (2,0,0); in the moved row, (1,0,0) plus (5,0,2) gives
// (6,0,2).
TEST(SceneTree, ChildWorldPositionFollowsItsParent) {
  const PoseCase cases[] = {
      {"quarter turn about y takes forward to right", {0, 0, 0}, {0, 90, 0}, 1, {0, 0, 1}, {1, 0, 0}},
      {"and right to back", {0, 0, 0}, {0, 90, 0}, 1, {1, 0, 0}, {0, 0, -1}},
      {"turned and moved", {5, 0, 2}, {0, 90, 0}, 1, {0, 0, 1}, {6, 0, 2}},
      {"parent scale stretches the offset", {0, 0, 0}, {0, 90, 0}, 2, {0, 0, 1}, {2, 0, 0}},
      {"negative turn goes left", {0, 0, 0}, {0, -90, 0}, 1, {0, 0, 1}, {-1, 0, 0}},
      {"pitch about x tips forward down", {0, 0, 0}, {90, 0, 0}, 1, {0, 0, 1}, {0, -1, 0}},
      {"roll about z takes right to up", {0, 0, 0}, {0, 0, 90}, 1, {1, 0, 0}, {0, 1, 0}},
  };
  for (const PoseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s("Pose");
    SceneObject& parent = s.create("Parent");
    parent.transform().setLocalPosition(c.parentPosition);
    parent.transform().setLocalRotation(Quat::euler(c.parentEuler));
    parent.transform().setLocalScale(Vec3::one() * c.parentScale);
    SceneObject& child = s.create("Child", &parent);
    child.transform().setLocalPosition(c.childLocal);
    expectNear(child.transform().position(), c.expectedWorld);
    expectNear(parent.transform().toLocal(c.expectedWorld), c.childLocal);
    // Setting the world position back must land on the same local one.
    child.transform().setPosition(c.expectedWorld);
    expectNear(child.transform().localPosition(), c.childLocal);
  }
}

// B sits one unit along A's turned forward, at (1,0,0). The two quarter turns add up to 180
// degrees, so C lies one unit further along (0,0,-1), at (1,0,-1).
TEST(SceneTree, NestedRotationsCompose) {
  Scene s("Pose");
  SceneObject& a = s.create("A");
  a.transform().setLocalRotation(Quat::euler(0, 90, 0));
  SceneObject& b = s.create("B", &a);
  b.transform().setLocalPosition({0, 0, 1});
  b.transform().setLocalRotation(Quat::euler(0, 90, 0));
  SceneObject& c = s.create("C", &b);
  c.transform().setLocalPosition({0, 0, 1});
  expectNear(b.transform().position(), {1, 0, 0});
  expectNear(c.transform().position(), {1, 0, -1});
  expectNear(c.transform().forward(), {0, 0, -1});
  // Re-parenting keeps the world pose.
  c.setParent(nullptr);
  // C is a root now, so its own local pose has to hold what A and B contributed before.
  expectNear(c.transform().position(), {1, 0, -1});
  expectNear(c.transform().forward(), {0, 0, -1});
}

struct AxesCase {
  Vec3 euler;
  Vec3 forward, right, up;
};

TEST(SceneTree, ForwardRightUpAreLocalZXYInALeftHandedFrame) {
  const AxesCase cases[] = {
      {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 180, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
      {{90, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 90}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
      {{30, 45, 60}, {}, {}, {}},  // only the frame's handedness is checked
  };
  for (const AxesCase& c : cases) {
    SCOPED_TRACE("euler " + std::to_string(c.euler.x) + " " + std::to_string(c.euler.y) + " " +
                 std::to_string(c.euler.z));
    Scene s("Axes");
    SceneObject& parent = s.create("Parent");
    parent.transform().setLocalRotation(Quat::euler(c.euler));
    // The axes of an unrotated child are its parent's.
    const Transform& t = s.create("Child", &parent).transform();
    // A real axis has length 1, so a zero forward marks a row without expected axes.
    if (c.forward.length() > 0) {
      expectNear(t.forward(), c.forward);
      expectNear(t.right(), c.right);
      expectNear(t.up(), c.up);
    }
    // Operand order carries the handedness: unrotated, up (0,1,0) cross forward (0,0,1) is
    // (1,0,0), which is right; swapped, the sign would flip.
    expectNear(cross(t.up(), t.forward()), t.right());
    EXPECT_NEAR(dot(t.forward(), t.right()), 0, 1e-5f);
    EXPECT_NEAR(t.forward().length(), 1, 1e-5f);
  }
}

}  // namespace
}  // namespace prowl
