// Controller inputs the fuzz targets (fuzz/) and their runs turned up, kept
// so the parser goes on refusing them quickly and plainly.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "anim/anim_rig.h"
#include "platform/anim/animation_controller.h"

namespace prowl {
namespace {

// Thirty layers of thirty states of thirty tracks of thirty keys, written as
// aliases of the first of each: a parse used to walk (and report on) all
// 810,000 keys. Made at run time, as the fixtures must all read as yaml-cpp
// reads them, and yaml-cpp takes this text.
std::string aliasBomb() {
  const auto thirty = [](const char* alias) {
    std::string s;
    for (int i = 0; i < 29; ++i) s += std::string(", ") + alias;
    return s;
  };
  return "layers: [&layer {name: Base, states: [&state {name: Idle, tracks: [\n"
         "  &track {path: \"\", property: position, keys: [&key [0, [0, 0, 0]]" +
         thirty("*key") + "]}" + thirty("*track") + "]}\n  " + thirty("*state") + "]}\n  " +
         thirty("*layer") + "]\n";
}

TEST(AnimationControllerAliases, AliasesStandingForMillionsOfNodesAreOneFaultAtTheirLine) {
  const std::string file = ::testing::TempDir() + "alias_bomb.yaml";
  std::ofstream(file) << aliasBomb();
  // The states' list, the first to repeat more than 100000 nodes.
  const std::string fault =
      ":1:38: not valid YAML: aliases here repeat more than 100000 nodes; write the repeated parts out "
      "instead";

  std::vector<SceneError> errors;
  EXPECT_FALSE(loadControllerFile(file, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text(), file + fault);
  std::remove(file.c_str());

  EXPECT_FALSE(parseController(aliasBomb(), "inline.yaml", errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text(), "inline.yaml" + fault);
}

// A controller that shares a track between two states through an alias
// reads as if the track were written out twice.
TEST(AnimationControllerAliases, ASharedTrackIsReadIntoEachState) {
  std::vector<SceneError> errors;
  auto c = parseController(
      "layers: [{states: [{name: A, length: 1, tracks: [&t {property: alpha, keys: [[0, 0], [1, 1]]}]},\n"
      "                   {name: B, length: 1, tracks: [*t]}]}]",
      "inline.yaml", errors);
  ASSERT_TRUE(c) << (errors.empty() ? "" : errors[0].text());
  ASSERT_EQ(c->layers.at(0).states.size(), 2u);
  for (const AnimState& s : c->layers[0].states) {
    SCOPED_TRACE(s.name);
    ASSERT_EQ(s.tracks.size(), 1u);
    EXPECT_EQ(s.tracks[0].property, TrackProperty::Alpha);
    EXPECT_FLOAT_EQ(s.tracks[0].sample(0.5).x, 0.5f);
  }
}

}  // namespace
}  // namespace prowl
