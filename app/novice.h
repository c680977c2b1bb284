// `prowl run --novice SEED`: a newcomer's hunt, played with a person's
// information and a person's hands.
//
// The mind below sees one ScreenView at a time (novice_view.h: only what
// the screen draws) and answers with what its hands do. It looks every
// kLookEvery seconds and its hands act `reaction` seconds after the look
// (NovicePlayer does the waiting); its thumb lands up to kStickNoise of the
// stick's radius off where it means to, and it misjudges every bearing it
// reads by up to `aimNoise` degrees. The seed drives both errors and the
// wandering, so the same seed plays the same game.
//
// Its rules, first that applies wins:
//  1. No HUD on the screen (a panel, a loading screen): hands off.
//  2. Drinking: keep still; tap "Stop drinking" once the water bar is
//     nearly full, or when health is under 30 % and lower than water (late
//     in a level drinking no longer holds health up: only a kill does).
//  3. "Drink" on the screen and the water bar not nearly full: stop and
//     tap it, unless health is that low.
//  4. Every goal on the objective card met: stand and wait for the level
//     to end.
//  5. Water below 40 % (until nearly full again): head for the nearest
//     water mark on the minimap, else the water arrow, else wander.
//  6. Otherwise hunt: head for the nearest prey mark on the minimap, else
//     the way the map's rim arrow points (how far, the edge arrow says),
//     else the edge arrow, else wander. A crocodile's mark close by is
//     turned away from first.
//  7. Strike when the in-reach ring lights; in a game without one, when
//     the prey's mark sits about a body length and a half ahead on the map.
//     Swipe while running (a swipe keeps the run going), Attack otherwise.
//  8. Steer by the bearing: full sideways stick for a goal 30 degrees off,
//     forward unless it lies well behind, and on the spot for one close by
//     and off to the side. Run (tap Run until it shows lit) while the way
//     ahead is roughly right; walk (tap the lit Run, or Walk) while turning
//     hard.
//  9. Wander: run straight, and every few seconds turn a random amount.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "app/novice_view.h"

namespace prowl::app {

class Novice {
 public:
  static constexpr double kLookEvery = 0.3;    // seconds between looks (and decisions)
  static constexpr double kReaction = 0.25;    // default seconds from a look to the hands
  static constexpr double kAimNoise = 10;      // default degrees a bearing is misread by, at most
  static constexpr float kStickNoise = 0.1f;   // of the stick's radius, each way, at most
  static constexpr double kTapSeconds = 0.08;  // how long a finger rests on a button

  Novice(std::uint64_t seed, double aimNoiseDegrees);

  // One decision from one look at the screen.
  HandMove decide(const ScreenView& view);
  // The level is over on the screen (cleared, or lost): nothing more to play.
  [[nodiscard]] bool done() const { return done_; }

 private:
  struct Goal {
    bool known = false;
    float bearing = 0;    // degrees clockwise from ahead
    float distance = -1;  // map radii; -1 when nothing says how far
    bool prey = false;
  };

  float unit();  // uniform in [-1, 1]
  Goal huntGoal(const ScreenView& view) const;
  Goal waterGoal(const ScreenView& view) const;
  void tap(const ScreenView::Button& b, HandMove& m);
  void steer(const ScreenView& view, Goal goal, HandMove& m);
  void run(const ScreenView& view, bool want, HandMove& m);
  static bool goalsMet(const std::string& objective);
  static bool near(const Goal& g);

  std::mt19937_64 random_;
  double aimNoise_;
  bool done_ = false;
  bool thirsty_ = false;
  double lastStrike_ = -1e9;
  double lastRunTap_ = -1e9;
  double wanderUntil_ = -1e9;  // when the next wandering turn is chosen
  double wanderTurnUntil_ = -1e9;
  float wanderH_ = 0;
};

}  // namespace prowl::app
