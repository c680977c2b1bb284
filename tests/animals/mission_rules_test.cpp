// The forty missions and the levels' run speeds, written out here from the
// design's own words, so that the game's tables are checked against a
// statement they were not copied from: every objective is met by exactly
// its counts, and one kill short of any goal (or one over a cap) is not.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/animals/level_objectives.h"

namespace prowl {
namespace {

// Gives the words of the table below their enum values. Lookups use at(), so a misspelt species
// throws instead of passing unnoticed. The first test also walks the map to find the species a
// mission does not name, so a kind left out here would escape that check.
const std::map<std::string, Kill> kWords{
    {"deer", Kill::Deer},         {"stag", Kill::Stag},       {"zebra", Kill::Zebra},
    {"cow", Kill::Cow},           {"fox", Kill::Fox},         {"rabbit", Kill::Rabbit},
    {"hyena", Kill::Hyena},       {"giraffe", Kill::Giraffe}, {"pig", Kill::Pig},
    {"sheep", Kill::Sheep},       {"goat", Kill::Goat},       {"rhino", Kill::Rhino},
    {"elephant", Kill::Elephant}, {"buffalo", Kill::Buffalo}};

// Labels and goals are kept apart because they need not agree. Level07 shows a zebra count that no
// goal asks for, and Level29 writes the elephant first though its goals begin with the buffalo.
struct Mission {
  const char* scene;
  const char* labels;  // in writing order
  const char* goals;   // "pig>=5", "sheep<=2", space-separated, all must hold
};

// clang-format off
const Mission kMissions[] = {
    {"Level01", "stag", "stag>=1"},
    {"Level02", "stag", "stag>=2"},
    {"Level03", "zebra", "zebra>=1"},
    {"Level04", "zebra", "zebra>=2"},
    {"Level05", "zebra stag", "zebra>=1 stag>=1"},
    {"Level06", "cow", "cow>=1"},
    {"Level07", "zebra stag cow", "stag>=1 cow>=1"},
    {"Level08", "zebra stag cow", "zebra>=1 stag>=1 cow>=1"},
    {"Level09", "pig", "pig>=1"},
    {"Level10", "zebra stag cow pig", "zebra>=1 stag>=1 cow>=1 pig>=1"},
    {"Level11", "pig", "pig>=2"},
    {"Level12", "pig", "pig>=5"},
    {"Level13", "hyena", "hyena>=1"},
    {"Level14", "fox", "fox>=1"},
    {"Level15", "rabbit", "rabbit>=1"},
    {"Level16", "rabbit", "rabbit>=2"},
    {"Level17", "hyena fox pig", "hyena>=1 fox>=1 pig>=1"},
    {"Level18", "deer", "deer>=1"},
    {"Level19", "deer giraffe", "deer>=1 giraffe>=1"},
    {"Level20", "giraffe", "giraffe>=1"},
    {"Level21", "giraffe", "giraffe>=2"},
    {"Level22", "giraffe cow", "giraffe>=2 cow>=1"},
    {"Level23", "sheep", "sheep>=1"},
    {"Level24", "goat", "goat>=1"},
    {"Level25", "goat sheep", "goat>=1 sheep>=1"},
    {"Level26", "rhino", "rhino>=1"},
    {"Level27", "elephant", "elephant>=1"},
    {"Level28", "buffalo", "buffalo>=1"},
    {"Level29", "elephant buffalo", "buffalo>=1 elephant>=1"},
    {"Level30", "elephant buffalo", "buffalo>=2 elephant>=1"},
    {"Level31", "cow buffalo", "buffalo>=2 cow>=2"},
    {"Level32", "cow pig fox deer zebra rabbit elephant hyena",
     "pig>=1 cow>=1 fox>=1 deer>=1 zebra>=1 rabbit>=1 elephant>=5 hyena>=1"},
    {"Level33", "deer", "deer>=3"},
    {"Level34", "cow buffalo sheep giraffe", "buffalo>=2 cow>=2 giraffe>=1 sheep<=2"},
    {"Level35", "goat", "goat>=2"},
    {"Level36", "rhino pig", "rhino>=3 pig>=3"},
    {"Level37", "fox deer zebra rabbit", "rabbit>=2 zebra>=2 deer>=2 fox>=2"},
    {"Level38", "fox", "fox>=5"},
    {"Level39", "zebra", "zebra>=5"},
    {"Level40", "zebra fox", "zebra>=3 fox>=3"},
};
// clang-format on

std::vector<std::string> words(const char* text) {
  // Splits at whitespace, so extra spaces do no harm and an empty text gives an empty list.
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// One goal in parsed form: the count n is a cap when atMost is set and a minimum otherwise, and n
// itself satisfies both kinds.
struct Bound {
  Kill kill;
  bool atMost;
  int n;
};

std::vector<Bound> bounds(const char* goals) {
  std::vector<Bound> out;
  for (const std::string& g : words(goals)) {
    const bool atMost = g.find("<=") != std::string::npos;
    // Finds where the species name ends. For "sheep<=2" the operator is at 5: the five characters
    // before it give Kill::Sheep, and the text two places further on gives 2.
    const std::size_t op = g.find(atMost ? "<=" : ">=");
    out.push_back({kWords.at(g.substr(0, op)), atMost, std::stoi(g.substr(op + 2))});
  }
  return out;
}

// The counts that just meet every goal: each at-least goal at its number,
// each capped species at its cap.
std::array<int, kKillKinds> justMet(const std::vector<Bound>& goals) {
  // Starts from zero for every kind. A species named by two goals would keep only the later
  // number, so the table names each species at most once in a mission.
  std::array<int, kKillKinds> counts{};
  for (const Bound& b : goals) counts[static_cast<std::size_t>(b.kill)] = b.n;
  return counts;
}

TEST(MissionRules, EachObjectiveHoldsAtItsCountsAndFailsOneKillAwayFromAnyGoal) {
  // Every test here walks this table, so a dropped row would simply go unchecked without this
  // count.
  ASSERT_EQ(std::size(kMissions), 40u);
  for (const Mission& m : kMissions) {
    SCOPED_TRACE(m.scene);
    const LevelObjective* level = findLevelObjective(m.scene);
    // Has to stop the test, since the pointer is dereferenced below.
    ASSERT_NE(level, nullptr);
    const std::vector<Bound> goals = bounds(m.goals);
    const auto met = justMet(goals);
    EXPECT_TRUE(objectiveMet(*level, met));
    // Every other species, many times over, changes nothing.
    auto plenty = met;
    // Nine is above every number in the table, the largest being 5. Capped species are named by
    // their goal and so keep their count: in Level34 the sheep stay at 2 while the unnamed kinds
    // go to nine.
    for (const auto& [word, kill] : kWords) {
      bool named = false;
      for (const Bound& b : goals) named = named || b.kill == kill;
      if (!named) plenty[static_cast<std::size_t>(kill)] = 9;
    }
    EXPECT_TRUE(objectiveMet(*level, plenty)) << "a species outside the objective counted";
    for (const Bound& b : goals) {
      auto off = met;
      // Each goal is broken alone, on a fresh copy, so a failure can only come from that goal. In
      // Level34 the sheep go from 2 to 3, over the cap, while the buffalo go from 2 to 1 with
      // everything else still met.
      off[static_cast<std::size_t>(b.kill)] += b.atMost ? 1 : -1;
      EXPECT_FALSE(objectiveMet(*level, off)) << "one " << (b.atMost ? "over" : "short") << " of a goal";
    }
  }
}

TEST(MissionRules, EachLevelWritesItsLabelsInTheirOrder) {
  for (const Mission& m : kMissions) {
    SCOPED_TRACE(m.scene);
    const LevelObjective* level = findLevelObjective(m.scene);
    ASSERT_NE(level, nullptr);
    std::vector<Kill> written;
    // Label slots not in use hold Kill::None and are skipped. What remains is compared as a list,
    // so a wrong order fails just as a missing label does.
    for (Kill k : level->labels)
      if (k != Kill::None) written.push_back(k);
    std::vector<Kill> expected;
    for (const std::string& w : words(m.labels)) expected.push_back(kWords.at(w));
    EXPECT_EQ(written, expected);
  }
  // The lookup needs the exact name: the numbers on either side of the range, a lower-case
  // "level01" and the empty name all give null.
  for (const char* other : {"Menu", "Splash", "Level00", "Level41", "level01", ""})
    EXPECT_EQ(findLevelObjective(other), nullptr) << other;
}

TEST(MissionRules, AlertedAnimalsFleeAtTheLevelsRunSpeed) {
  // Lists only the levels that differ from the usual 4. Every mission is checked against it, so a
  // level that gains a speed of its own must be added here too.
  const std::map<std::string, float> faster{
      {"Level34", 5.5f}, {"Level35", 5.5f}, {"Level36", 5.2f}, {"Level37", 5.5f}, {"Level40", 5.3f}};
  for (const Mission& m : kMissions) {
    const auto f = faster.find(m.scene);
    EXPECT_FLOAT_EQ(levelRunSpeed(m.scene), f == faster.end() ? 4.0f : f->second) << m.scene;
  }
  // Unlike the objective lookup, a scene that is no mission still gets an answer here, the usual
  // speed.
  for (const char* other : {"Menu", "Pasture", ""}) EXPECT_FLOAT_EQ(levelRunSpeed(other), 4.0f) << other;
}

}  // namespace
}  // namespace prowl
