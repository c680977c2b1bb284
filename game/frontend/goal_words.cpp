/*
 * Builds the objective sentence from a level's goal list. Goals with a minimum form the "Hunt"
 * part, and a goal with an upper limit goes into a clause after the semicolon. A mission number is
 * first turned into a scene name to find its level.
 */
#include "game/frontend/goal_words.h"

#include <cstdio>
#include <string_view>

namespace prowl {
namespace {

constexpr int kMissions = 40;

struct Noun {
  std::string_view one, many;
};

Noun nounOf(Kill k) {
  switch (k) {
    case Kill::Deer:
      return {"deer", "deer"};
    case Kill::Stag:
      return {"stag", "stags"};
    case Kill::Zebra:
      return {"zebra", "zebras"};
    case Kill::Cow:
      return {"cow", "cows"};
    case Kill::Fox:
      return {"fox", "foxes"};
    case Kill::Rabbit:
      return {"rabbit", "rabbits"};
    case Kill::Hyena:
      return {"hyena", "hyenas"};
    case Kill::Giraffe:
      return {"giraffe", "giraffes"};
    case Kill::Pig:
      return {"pig", "pigs"};
    case Kill::Sheep:
      return {"sheep", "sheep"};
    case Kill::Goat:
      return {"goat", "goats"};
    case Kill::Rhino:
      return {"rhino", "rhinos"};
    case Kill::Elephant:
      return {"elephant", "elephants"};
    case Kill::Buffalo:
      return {"buffalo", "buffaloes"};
    case Kill::None:
      break;
  }
  return {"animal", "animals"};
}

std::string counted(int n, Kill k) {
  const Noun noun = nounOf(k);
  return std::to_string(n) + " " + std::string(n == 1 ? noun.one : noun.many);
}

}  // namespace

// Takes two passes, since the joining word before a goal depends on how many hunted goals there
// are in total. `Kill::None` ends the list, and `atMost` of 0 or more marks a limit, so 0 counts
// as one.
std::string goalInWords(const LevelObjective& level) {
  std::string hunt;
  int parts = 0;
  std::string spare;
  for (const Goal& g : level.goals) {
    if (g.kill == Kill::None) break;
    if (g.atMost >= 0) {
      spare = "spare the " + std::string(nounOf(g.kill).many) + ": " + std::to_string(g.atMost) + " at most";
      continue;
    }
    ++parts;
  }
  int written = 0;
  for (const Goal& g : level.goals) {
    if (g.kill == Kill::None) break;
    if (g.atMost >= 0) continue;
    ++written;
    // With three parts this gives "1 deer, 2 foxes and 1 pig": a comma before the second, "and"
    // before the last.
    if (written > 1) hunt += written == parts ? " and " : ", ";
    hunt += counted(g.atLeast, g.kill);
  }
  std::string words = "Hunt " + hunt;
  if (!spare.empty()) words += "; " + spare;
  return words;
}

std::string missionGoalInWords(int mission) {
  // The range check also keeps the name short enough for the buffer: mission 7 becomes "Level07".
  if (mission < 1 || mission > kMissions) return {};
  char scene[16];
  std::snprintf(scene, sizeof scene, "Level%02d", mission);
  const LevelObjective* level = findLevelObjective(scene);
  return level ? goalInWords(*level) : std::string{};
}

}  // namespace prowl
