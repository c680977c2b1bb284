// Where the predator's strikes reach, and which prey a strike is meant for:
// the one answer the aim (StrikeAim), the in-reach cue (ReachCue) and the
// miss word (StrikeFeedback) share, so the paws bend toward the same animal
// the ring lies under, and the ring turns gold only when the lunge would
// land on it.
//
// The reach is read off the clips themselves: how far a strike state's
// paw tracks carry a paw from the body's pivot at most, plus the paw's own
// radius and what the state's own root motion adds by then, and when. A prey is meant when it is a live land
// animal some part of whose body lies within `kAimCone` degrees of the heading; the nearest wins.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace prowl {

// How far from the heading a strike bends its paws toward prey.
inline constexpr float kAimCone = 40;

// The lunge's reach from the pivot, on the ground plane.
struct StrikeReach {
  float farthest = 0;  // the paw's front at its farthest, from the pivot
  float peakTime = 0;  // clip seconds from the press to that moment
  float drawnIn = 0;   // the paw's front at the wind-up, when it is nearest
  float pawRadius = 0;
  [[nodiscard]] bool known() const { return farthest > 0; }
};

// The object at a path of child names under `from` ("Paws/LeftPaw"); null
// when a name is missing.
SceneObject* objectBelow(const SceneObject& from, std::string_view path);

// The reach of the state `state` of the predator's own state machine: its
// paw tracks (those whose target carries a sphere collider). Unknown (all
// zero) when the state or its tracks are not there.
StrikeReach strikeReachOf(const SceneObject& predator, const char* state);

struct StrikeTarget {
  SceneObject* prey = nullptr;
  // Degrees off the heading, clockwise seen from above, of its middle, or
  // while that lies wider than the aim cone, of the part of its body nearest
  // the middle that lies within it.
  float bearing = 0;
  float centre = 0;  // pivot to the prey's middle, on the ground plane
  // Pivot to the nearest point of the prey's body, now and where its
  // running carries it by the lunge's peak.
  float gap = 0;
  float gapAtPeak = 0;
};

// The level's land animals, gathered once (a search by tag allocates), so
// the per-frame questions below allocate nothing.
using PreyList = std::vector<Ref<SceneObject>>;
void gatherPrey(const Scene& scene, PreyList& out);

// Whether an animal is one a strike may be meant for: tagged "Animal",
// alive, and still in the hunt (not switched off by its death).
bool huntable(const SceneObject& animal);

// The prey a strike pressed now is meant for: the nearest huntable animal
// within the aim cone and `within` units of the pivot, or none.
std::optional<StrikeTarget> strikeTarget(const SceneObject& predator, const PreyList& animals, float within,
                                         float peakTime);

}  // namespace prowl
