// What each mission asks for, keyed by the level scene's name: the counter
// labels its kills write and the counts that clear it. Also the levels whose
// animals flee faster than the usual 4 units per second.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "game/animals/species.h"

namespace prowl {

// One condition on one counter: it holds when the count reaches atLeast and, if atMost is not
// negative, does not exceed atMost. A default Goal has kill None, which lets a short goal list end
// itself: the places a row leaves out become default Goals, and objectiveMet stops at the first of
// them.
struct Goal {
  Kill kill = Kill::None;
  // 0 asks for nothing, since the counters start at 0 and count() only adds to them; most() relies
  // on this.
  int atLeast = 0;
  int atMost = -1;  // -1: no upper limit
};
// least(Stag, 2) gives {Stag, 2, -1}: a count of 1 fails, 2 passes and so does 3.
constexpr Goal least(Kill k, int n) { return {k, n, -1}; }
// most(Sheep, 2) gives {Sheep, 0, 2}: counts 0, 1 and 2 pass, 3 fails. Such a goal holds before
// the first kill, and once the count is over the limit it cannot hold again until the counters are
// reset.
constexpr Goal most(Kill k, int n) { return {k, 0, n}; }

// Level32 fills all eight label places and so has no Kill::None at the end: a loop over the labels
// must stop at the array's end as well as at None. A ninth label in a row does not compile unless
// this is raised.
inline constexpr std::size_t kMaxLabels = 8;
// Level32 fills all eight goals too; objectiveMet copes because its loop is bounded by the array,
// and None only ends it early.
inline constexpr std::size_t kMaxGoals = 8;

// One row of the mission table. The two lists are independent and need not agree in order: Level29
// writes Elephant before Buffalo, while its goals test Buffalo first.
struct LevelObjective {
  // Matched character for character, so a scene renamed without its row gets null from
  // findLevelObjective. The view owns no text; the literals in the table live as long as the
  // program.
  std::string_view scene;
  // Places a row leaves out are zero-initialised, which means Kill::None only because None is the
  // first enumerator, with value 0. Moving it would pad short lists with a real animal.
  std::array<Kill, kMaxLabels> labels;  // in writing order; Kill::None ends the list
  // A goal placed after a None would be ignored, and a row without goals would count as met at
  // once.
  std::array<Goal, kMaxGoals> goals;    // all must hold; Kill::None ends the list
};

// clang-format off
namespace objective_table {
using enum Kill;
// Each row spells out LevelObjective because std::array deduces its element type and size from the
// rows, so adding a level needs no count changed. The `using enum` stays inside this namespace,
// which keeps short names such as Stag and Pig out of prowl; the using-declarations below bring
// out just the two tables. A search takes the first match, so a second row for the same scene
// would never be found.
inline constexpr std::array kLevelObjectives = {
  //             scene      labels, in writing order                              cleared when all hold
  LevelObjective{"Level01", {Stag},                                               {least(Stag, 1)}},
  LevelObjective{"Level02", {Stag},                                               {least(Stag, 2)}},
  LevelObjective{"Level03", {Zebra},                                              {least(Zebra, 1)}},
  LevelObjective{"Level04", {Zebra},                                              {least(Zebra, 2)}},
  LevelObjective{"Level05", {Zebra, Stag},                                        {least(Zebra, 1), least(Stag, 1)}},
  LevelObjective{"Level06", {Cow},                                                {least(Cow, 1)}},
  LevelObjective{"Level07", {Zebra, Stag, Cow},                                   {least(Stag, 1), least(Cow, 1)}},
  LevelObjective{"Level08", {Zebra, Stag, Cow},                                   {least(Zebra, 1), least(Stag, 1), least(Cow, 1)}},
  LevelObjective{"Level09", {Pig},                                                {least(Pig, 1)}},
  LevelObjective{"Level10", {Zebra, Stag, Cow, Pig},                              {least(Zebra, 1), least(Stag, 1), least(Cow, 1), least(Pig, 1)}},
  LevelObjective{"Level11", {Pig},                                                {least(Pig, 2)}},
  LevelObjective{"Level12", {Pig},                                                {least(Pig, 5)}},
  LevelObjective{"Level13", {Hyena},                                              {least(Hyena, 1)}},
  LevelObjective{"Level14", {Fox},                                                {least(Fox, 1)}},
  LevelObjective{"Level15", {Rabbit},                                             {least(Rabbit, 1)}},
  LevelObjective{"Level16", {Rabbit},                                             {least(Rabbit, 2)}},
  LevelObjective{"Level17", {Hyena, Fox, Pig},                                    {least(Hyena, 1), least(Fox, 1), least(Pig, 1)}},
  LevelObjective{"Level18", {Deer},                                               {least(Deer, 1)}},
  LevelObjective{"Level19", {Deer, Giraffe},                                      {least(Deer, 1), least(Giraffe, 1)}},
  LevelObjective{"Level20", {Giraffe},                                            {least(Giraffe, 1)}},
  LevelObjective{"Level21", {Giraffe},                                            {least(Giraffe, 2)}},
  LevelObjective{"Level22", {Giraffe, Cow},                                       {least(Giraffe, 2), least(Cow, 1)}},
  LevelObjective{"Level23", {Sheep},                                              {least(Sheep, 1)}},
  LevelObjective{"Level24", {Goat},                                               {least(Goat, 1)}},
  LevelObjective{"Level25", {Goat, Sheep},                                        {least(Goat, 1), least(Sheep, 1)}},
  LevelObjective{"Level26", {Rhino},                                              {least(Rhino, 1)}},
  LevelObjective{"Level27", {Elephant},                                           {least(Elephant, 1)}},
  LevelObjective{"Level28", {Buffalo},                                            {least(Buffalo, 1)}},
  LevelObjective{"Level29", {Elephant, Buffalo},                                  {least(Buffalo, 1), least(Elephant, 1)}},
  LevelObjective{"Level30", {Elephant, Buffalo},                                  {least(Buffalo, 2), least(Elephant, 1)}},
  LevelObjective{"Level31", {Cow, Buffalo},                                       {least(Buffalo, 2), least(Cow, 2)}},
  LevelObjective{"Level32", {Cow, Pig, Fox, Deer, Zebra, Rabbit, Elephant, Hyena}, {least(Pig, 1), least(Cow, 1), least(Fox, 1), least(Deer, 1),
                                                                                     least(Zebra, 1), least(Rabbit, 1), least(Elephant, 5), least(Hyena, 1)}},
  LevelObjective{"Level33", {Deer},                                               {least(Deer, 3)}},
  LevelObjective{"Level34", {Cow, Buffalo, Sheep, Giraffe},                       {least(Buffalo, 2), least(Cow, 2), least(Giraffe, 1), most(Sheep, 2)}},
  LevelObjective{"Level35", {Goat},                                               {least(Goat, 2)}},
  LevelObjective{"Level36", {Rhino, Pig},                                         {least(Rhino, 3), least(Pig, 3)}},
  LevelObjective{"Level37", {Fox, Deer, Zebra, Rabbit},                           {least(Rabbit, 2), least(Zebra, 2), least(Deer, 2), least(Fox, 2)}},
  LevelObjective{"Level38", {Fox},                                                {least(Fox, 5)}},
  LevelObjective{"Level39", {Zebra},                                              {least(Zebra, 5)}},
  LevelObjective{"Level40", {Zebra, Fox},                                         {least(Zebra, 3), least(Fox, 3)}},
};

struct LevelRunSpeed {
  std::string_view scene;
  // Replaces kUsualRunSpeed rather than adding to it: Level36 runs at 5.2, not 9.2.
  float speed;
};
// Holds just the scenes that differ from the usual speed: Level38 and Level39 have no row and so
// get 4, though Level37 and Level40 are faster.
inline constexpr std::array kLevelRunSpeeds = {
  LevelRunSpeed{"Level34", 5.5f},
  LevelRunSpeed{"Level35", 5.5f},
  LevelRunSpeed{"Level36", 5.2f},
  LevelRunSpeed{"Level37", 5.5f},
  LevelRunSpeed{"Level40", 5.3f},
};
}  // namespace objective_table
// clang-format on

using objective_table::kLevelObjectives;
using objective_table::kLevelRunSpeeds;
// The fallback for a scene without a row above, including a name that is no level at all, so a
// caller of levelRunSpeed need not check the scene first.
inline constexpr float kUsualRunSpeed = 4;

// The objective of a level scene, or null for a scene that is no level.
const LevelObjective* findLevelObjective(std::string_view scene);
// Whether every goal holds for the counts, indexed by Kill.
bool objectiveMet(const LevelObjective& level, const std::array<int, kKillKinds>& counts);
// The speed an alerted land animal flees at in this scene.
float levelRunSpeed(std::string_view scene);

}  // namespace prowl
