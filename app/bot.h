// `prowl run --bot`: a player that plays on its own.
//
// It sees what a player sees on the screen (the visible animals and where
// they stand, the drinking places and the crocodiles near them, its own three
// bars, the counter labels and which panel is open) and it has read the
// mission text of each level. It acts only as a player can: it moves the
// on-screen joystick and presses on-screen buttons, and every such input is
// handed back as a run-script command, so the run loop applies it through
// the same path a script takes and a recording of it replays exactly.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/script.h"

namespace prowl {
class Engine;
class JsonWriter;
class SceneObject;
class Scene;
}  // namespace prowl

namespace prowl::app {

class Bot {
 public:
  // A campaign bot starts at the splash, plays every mission from the first
  // and goes back to the main menu after the last; a level bot plays the
  // level it is in and stops at its level-cleared panel. With a `pace` it
  // holds every stick setting at least that many seconds, as a thumb does.
  explicit Bot(bool campaign, double pace = 0) : campaign_(campaign), pace_(pace) {}

  // This frame's inputs, decided from the screen as it stands before the frame.
  std::vector<ScriptCommand> decide(Engine& engine, double runTime);
  // Nothing more to do: the level (or the whole campaign) is over.
  [[nodiscard]] bool finished() const { return finished_; }

 private:
  enum class Mode { Hunt, ToWater, Drinking };

  void click(const std::string& path);
  void tap(const std::string& path);
  void stick(float h, float v);
  void setRunning(bool on, const std::string& buttons);
  void frontEnd(Engine& engine, double runTime);
  void play(Engine& engine, double runTime, SceneObject& player);
  SceneObject* pickPrey(Engine& engine, SceneObject& player);
  SceneObject* pickWater(Engine& engine, SceneObject& player);
  void steer(SceneObject& player, float targetX, float targetZ, float& headingError, float& distance);

  bool campaign_;
  double pace_;
  double stickSetAt_ = -1e9;
  double clickAt_ = -1e9;
  std::vector<std::string> pendingClicks_;  // paced taps still to come, oldest first
  bool finished_ = false;
  bool campaignDone_ = false;
  const Scene* scene_ = nullptr;
  std::vector<ScriptCommand> out_;
  double now_ = 0;
  double nextUiClick_ = 0;
  double clearedAt_ = -1;
  std::string lastLevel_;
  bool lostLast_ = false;
  int retries_ = 0;

  // Per level.
  Mode mode_ = Mode::Hunt;
  SceneObject* prey_ = nullptr;
  SceneObject* water_ = nullptr;
  std::set<const SceneObject*> struck_;
  std::set<const SceneObject*> shunned_;  // drinking places it gave up on
  int drinkClicks_ = 0;
  bool running_ = false;
  float lastH_ = 0, lastV_ = 0;
  double attackUntil_ = -1;
  float hungerBeforeAttack_ = 0;
  double backUntil_ = -1;
  double drinkPressedAt_ = -1;
  const SceneObject* seenPrey_ = nullptr;
  Vec3 seenPos_;
  double seenAt_ = 0;
};

// What the screen showed in each level, whoever played: the game time until
// the level-cleared panel opened, the lowest bar seen while playing, and how
// far the characters strayed from the ground: the player's paws (its pivot
// less the prefab's height) and the living wild animals' feet against the
// terrain under them, the player's steepest lean, and the frames in which
// anyone stood off the map. It
// samples every frame, after the frame's steps, and only watches, so a
// replay of a recorded run tallies the same.
class LevelTally {
 public:
  // The ground figures (heights over the terrain, leaning, off the map) are
  // sampled every frame, so a run that writes no dump leaves them out.
  explicit LevelTally(bool groundFigures = true) : ground_(groundFigures) {}
  void observe(Engine& engine);
  void write(JsonWriter& out) const;
  void print(std::ostream& out) const;

 private:
  struct Level {
    std::string scene;
    double started = 0;
    double gameTime = -1;  // until cleared; -1 while not cleared
    float lowestBar = 1;
    int gameOvers = 0;
    // Height over the ground (negative: under it), least and most.
    float playerLow = 0, playerHigh = 0;
    float animalLow = 0, animalHigh = 0;
    float playerLean = 0;  // the most the body leaned from upright, degrees
    int offMapFrames = 0;
    std::string offMapFirst;  // who was off the map first, and where
  };
  void groundSample(const Scene& scene, Level& l);
  const Scene* scene_ = nullptr;
  bool ground_;
  bool over_ = false;
  // Kept from frame to frame so a frame's lookups allocate nothing.
  std::string me_, scratch_;
  std::vector<Level> levels_;
};

// The run-script line of a command, which parses back to the same command.
std::string scriptLine(const ScriptCommand& c);

}  // namespace prowl::app
