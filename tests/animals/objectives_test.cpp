// Mission objectives: kills made with the paw in the meadow, run under a
// level's name, and what the counter labels and the level-cleared flag show.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>
#include "game/flow/flow_state.h"

#include "animals/hunt_rig.h"
#include "platform/core/session.h"

namespace prowl::animals_test {
namespace {

const char* const kCounters[] = {"Deer",    "Stag", "Zebra", "Cow",  "Fox",   "Rabbit",   "Hyena",
                                 "Giraffe", "Pig",  "Sheep", "Goat", "Rhino", "Elephant", "Buffalo"};

struct Row {
  const char* scene;
  std::vector<const char*> kills;             // in this order
  std::map<std::string, std::string> labels;  // written ones; every other label keeps "-"
  bool cleared;
};

// clang-format off
const Row kRows[] = {
  {"Level01", {"West/Zebra", "West/Stag"}, {{"Stag", "1"}}, true},
  {"Level07", {"West/Zebra", "West/Zebra1", "East/Zebra"}, {{"Zebra", "3"}, {"Stag", "0"}, {"Cow", "0"}}, false},
  {"Level07", {"West/Zebra", "West/Stag", "West/Cow"}, {{"Zebra", "1"}, {"Stag", "1"}, {"Cow", "1"}}, true},
  {"Level32", {"West/Pig", "West/Cow", "West/Fox", "West/Deer", "West/Zebra", "West/Rabbit", "West/Elephant",
               "West/ElephantChild", "East/Elephant", "East/ElephantChild", "North/Elephant", "West/Hyna"},
   {{"Cow", "1"}, {"Pig", "1"}, {"Fox", "1"}, {"Deer", "1"}, {"Zebra", "1"}, {"Rabbit", "1"}, {"Elephant", "5"},
    {"Hyena", "1"}}, true},
  {"Level34", {"West/Buffalo", "East/Buffalo", "West/Cow", "East/Cow", "West/Sheep", "West/Sheep1", "West/Giraffe"},
   {{"Cow", "2"}, {"Buffalo", "2"}, {"Sheep", "2"}, {"Giraffe", "1"}}, true},
  // A third sheep before the last needed kill: the cap can never be met again.
  {"Level34", {"West/Sheep", "West/Sheep1", "East/Sheep", "West/Buffalo", "East/Buffalo", "West/Cow", "East/Cow",
               "West/Giraffe"},
   {{"Cow", "2"}, {"Buffalo", "2"}, {"Sheep", "3"}, {"Giraffe", "1"}}, false},
  {"Level18", {"West/Dear"}, {{"Deer", "1"}}, true},
  {"Level03", {"West/Boar", "West/Gazelle"}, {{"Zebra", "0"}}, false},
  {"Pasture", {"West/Zebra", "West/Stag"}, {}, false},
};
// clang-format on

TEST(Objectives, KillsWriteTheLevelsLabelsAndClearWhenTheObjectiveHolds) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(row.scene) + " after " + std::to_string(row.kills.size()) + " kills");
    Hunt h(row.scene);
    for (std::size_t i = 0; i < row.kills.size(); ++i) {
      ASSERT_GT(h.strike(row.kills[i]), 0) << row.kills[i] << " was not killed";
      if (i + 1 < row.kills.size()) {
        ASSERT_FALSE(flowState(h.engine()).levelCleared) << "cleared before the last kill";
      }
    }
    h.seconds(5.1);
    EXPECT_EQ(flowState(h.engine()).levelCleared, row.cleared);
    for (const char* counter : kCounters) {
      const auto written = row.labels.find(counter);
      EXPECT_EQ(h.label(counter), written == row.labels.end() ? "-" : written->second) << counter;
    }
  }
}

// A counter under the name the run dump shows it by.
int state(Engine& engine, const char* name) {
  if (const SessionValues::Entry* e = SessionValues::find(name))
    return *std::get<int*>(e->read(engine.session()));
  ADD_FAILURE() << "no state " << name;
  return -1;
}

TEST(Objectives, CountersCountOutsideALevelAndRestartWithEveryNewAnimal) {
  Hunt h("Pasture");
  h.strike("West/Zebra");
  h.strike("West/Zebra1");
  h.strike("West/Dear");
  h.strike("West/Boar");
  EXPECT_EQ(state(h.engine(), "AnimalController.zebraCounter"), 2);
  EXPECT_EQ(state(h.engine(), "AnimalController.deerCounter"), 1);
  EXPECT_EQ(state(h.engine(), "AnimalController.stagCounter"), 0);
  EXPECT_EQ(h.label("Zebra"), "-");

  // An animal arriving in the running level (a copy of a living one) starts
  // every count again.
  h.engine().instantiate(h.at("East/Zebra"));
  h.frames(1);
  EXPECT_EQ(state(h.engine(), "AnimalController.zebraCounter"), 0);
  EXPECT_EQ(state(h.engine(), "AnimalController.deerCounter"), 0);
}

}  // namespace
}  // namespace prowl::animals_test
