#include "app/novice.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace prowl::app {
namespace {

constexpr float kPi = 3.14159265358979f;

// Bars, as fractions of full.
constexpr float kThirsty = 0.4f;
constexpr float kQuenched = 0.95f;   // drinking stops here, and a thirsty novice is satisfied
constexpr float kDrinkBelow = 0.8f;  // worth stopping at water it passes
constexpr float kLeaveWaterHealth = 0.3f;

// The map shows 60 m to its rim, as the edge arrow's distance tells when a
// mark crosses it.
constexpr float kMapMetres = 60;
// A danger mark this close (map radii, about 7 m) is turned away from.
constexpr float kDangerNear = 0.12f;
// Without the in-reach cue: a target mark this close (about 2.4 m) and this
// near straight ahead is struck at.
constexpr float kStrikeReach = 0.04f;
constexpr float kStrikeCone = 25;
// An attack plays for about a second; a second press before it ends is lost.
constexpr double kStrikeEvery = 0.9;
// A tap on Run shows on the next look or two; pressing again before is a double tap.
constexpr double kRunTapEvery = 0.7;

// Steering: full sideways stick this many degrees off; forward only while
// the goal lies within kForwardCone; run within kRunCone.
constexpr float kFullTurn = 30;
constexpr float kForwardCone = 100;
constexpr float kRunCone = 45;
// Running turns a wide circle: a goal this close (map radii, about 7 m) and
// off to the side is turned to on the spot, at a walk.
constexpr float kNear = 0.12f;
constexpr float kOnTheSpot = 35;

// Wandering: a new turn every kWanderEvery seconds, held for kWanderTurn.
constexpr double kWanderEvery = 4;
constexpr double kWanderTurn = 1.2;

float bearingOf(float right, float ahead) { return std::atan2(right, ahead) * 180 / kPi; }

float wrap(float deg) {
  while (deg > 180) deg -= 360;
  while (deg < -180) deg += 360;
  return deg;
}

}  // namespace

bool Novice::near(const Goal& g) { return g.distance >= 0 && g.distance < kNear; }

Novice::Novice(std::uint64_t seed, double aimNoiseDegrees) : random_(seed), aimNoise_(aimNoiseDegrees) {}

float Novice::unit() {
  // The engine's own mapping, not a library distribution's, so a seed plays
  // the same game wherever the program is built.
  const std::uint64_t bits = random_() >> 40;  // 24 bits
  return static_cast<float>(bits) / static_cast<float>(1u << 23) - 1;
}

bool Novice::goalsMet(const std::string& objective) {
  // "Zebra 0/1   Stag 1/1": every "n/m" with n at least m; a cap ("Sheep 0
  // max 2") is no goal. A card with no goal on it says nothing yet.
  bool any = false;
  for (std::size_t slash = objective.find('/'); slash != std::string::npos;
       slash = objective.find('/', slash + 1)) {
    std::size_t start = slash;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(objective[start - 1]))) --start;
    if (start == slash) continue;
    const int have = std::atoi(objective.c_str() + start);
    const int want = std::atoi(objective.c_str() + slash + 1);
    if (have < want) return false;
    any = true;
  }
  return any;
}

Novice::Goal Novice::huntGoal(const ScreenView& view) const {
  Goal g;
  float best = 1e9f;
  for (const ScreenView::Mark& m : view.marks) {
    if (m.kind != ScreenView::Mark::Kind::Target) continue;
    const float d = std::hypot(m.right, m.ahead);
    if (d < best) {
      best = d;
      g = {true, bearingOf(m.right, m.ahead), d, true};
    }
  }
  if (g.known) return g;
  // Off the map: the map's rim arrow points the truest way, the edge arrow
  // says how far.
  const float far =
      view.targetArrow.shown && view.targetArrow.metres >= 0 ? view.targetArrow.metres / kMapMetres : -1;
  if (view.mapArrow.shown) return {true, view.mapArrow.bearing, far, true};
  if (view.targetArrow.shown) return {true, view.targetArrow.bearing, far, true};
  return g;
}

Novice::Goal Novice::waterGoal(const ScreenView& view) const {
  Goal g;
  float best = 1e9f;
  for (const ScreenView::Mark& m : view.marks) {
    if (m.kind != ScreenView::Mark::Kind::Water) continue;
    const float d = std::hypot(m.right, m.ahead);
    if (d < best) {
      best = d;
      g = {true, bearingOf(m.right, m.ahead), d, false};
    }
  }
  if (g.known) return g;
  if (view.waterArrow.shown)
    return {true, view.waterArrow.bearing,
            view.waterArrow.metres >= 0 ? view.waterArrow.metres / kMapMetres : -1, false};
  return g;
}

void Novice::tap(const ScreenView::Button& b, HandMove& m) {
  m.tap = true;
  m.tapX = b.x;
  m.tapY = b.y;
}

void Novice::steer(const ScreenView& view, Goal goal, HandMove& m) {
  float h = 0, v = 1;
  if (goal.known) {
    h = std::clamp(goal.bearing / kFullTurn, -1.0f, 1.0f);
    v = std::abs(goal.bearing) > kForwardCone ? 0.2f : 1.0f;
    if (near(goal) && std::abs(goal.bearing) > kOnTheSpot) v = 0;
  } else {
    if (view.time >= wanderUntil_) {
      wanderUntil_ = view.time + kWanderEvery;
      wanderTurnUntil_ = view.time + kWanderTurn;
      wanderH_ = unit();
    }
    h = view.time < wanderTurnUntil_ ? wanderH_ : 0;
  }
  if (!view.stickShown) return;
  // The thumb lands near where it means to, never quite there.
  h += unit() * kStickNoise;
  v += unit() * kStickNoise;
  const float len = std::hypot(h, v);
  if (len > 1) {
    h /= len;
    v /= len;
  }
  m.thumbDown = true;
  m.thumbX = view.stickX + h * view.stickRadius;
  m.thumbY = view.stickY + v * view.stickRadius;
}

void Novice::run(const ScreenView& view, bool want, HandMove& m) {
  if (m.tap || view.time - lastRunTap_ < kRunTapEvery) return;
  const ScreenView::Button* runButton = view.button("Run");
  const bool running = runButton && runButton->lit;
  if (want && !running && runButton) {
    tap(*runButton, m);
  } else if (!want && running) {
    const ScreenView::Button* walk = view.button("Walk");
    tap(walk ? *walk : *runButton, m);
  } else {
    return;
  }
  lastRunTap_ = view.time;
}

HandMove Novice::decide(const ScreenView& view) {
  HandMove m;
  if (view.cleared || view.lost) done_ = true;
  if (done_ || !view.playing) return m;

  // Late in a level drinking no longer holds health up; when health is the
  // lower bar and low, only a kill helps.
  const bool healthFirst = view.health < kLeaveWaterHealth && view.health < view.water;
  if (const ScreenView::Button* stop = view.button("Stop drinking")) {
    if (view.water >= kQuenched || healthFirst) tap(*stop, m);
    return m;
  }
  if (const ScreenView::Button* drink = view.button("Drink");
      drink && view.water < kDrinkBelow && !healthFirst) {
    tap(*drink, m);
    return m;
  }
  if (goalsMet(view.objective)) return m;

  thirsty_ = !healthFirst && (thirsty_ ? view.water < kQuenched : view.water < kThirsty);
  Goal goal = thirsty_ ? waterGoal(view) : huntGoal(view);

  // A crocodile's mark close by: away from it first, whatever the goal.
  float nearest = kDangerNear;
  for (const ScreenView::Mark& d : view.marks)
    if (d.kind == ScreenView::Mark::Kind::Danger && std::hypot(d.right, d.ahead) < nearest) {
      nearest = std::hypot(d.right, d.ahead);
      goal = {true, wrap(bearingOf(d.right, d.ahead) + 180), -1, false};
    }

  // Where it thinks the goal is: steering, running and striking all go by
  // the same misjudged bearing.
  if (goal.known) goal.bearing = wrap(goal.bearing + unit() * static_cast<float>(aimNoise_));

  if (goal.prey && view.time - lastStrike_ >= kStrikeEvery) {
    const bool inReach = view.cueShown ? view.cueLit
                                       : goal.distance >= 0 && goal.distance <= kStrikeReach &&
                                             std::abs(goal.bearing) <= kStrikeCone;
    if (inReach) {
      const ScreenView::Button* runButton = view.button("Run");
      const ScreenView::Button* strike =
          runButton && runButton->lit ? view.button("Swipe") : view.button("Attack");
      if (!strike) strike = view.button("Attack");
      if (strike) {
        tap(*strike, m);
        lastStrike_ = view.time;
      }
    }
  }
  steer(view, goal, m);
  run(view,
      !goal.known ||
          (std::abs(goal.bearing) < kRunCone && !(near(goal) && std::abs(goal.bearing) > kOnTheSpot)),
      m);
  return m;
}

}  // namespace prowl::app
