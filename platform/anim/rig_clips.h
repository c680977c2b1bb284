// Poses for the states of a character's animation state machine, from a clip
// file (content/clips/*.yaml, format in docs/animation.md): per state a clip of
// keyed bone turns, and the gaits that move the legs by the ground covered.
//
// A clip's keys are placed by the share of its state's length (`at`, 0 to 1),
// so a state can change its length without its pose drifting from its events.
// A looping state's clip runs from its last key back into its first.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/body_look.h"
#include "platform/core/math.h"
#include "platform/scene/scene_file.h"

namespace prowl {

// Keys of one bone's turn (Euler degrees) or of the body's shift (in leg
// lengths, so one clip lays a rabbit and an elephant alike on the ground).
struct RigTrack {
  std::vector<float> at;  // rising, 0 to 1
  std::vector<Vec3> value;
  [[nodiscard]] bool empty() const { return at.empty(); }
  // Eased between keys; held before the first and after the last unless
  // `loop`, which runs from the last back into the first.
  [[nodiscard]] Vec3 sample(float t, bool loop) const;
};

inline constexpr int kOffsetTrack = kBoneCount;  // the body's shift, after the bones' turns

struct RigClip {
  std::string name;
  // Whether the legs follow the gaits when the body moves over the ground.
  bool gait = false;
  // The clip that takes over as the body covers ground (grazing gives way
  // to a walk with the head up); "" for none.
  std::string moving;
  // The clip shown instead while the character's state machine has the
  // bool parameter `insteadWhen` up (a swimmer's stroke gives way to a walk
  // ashore); "" for none.
  std::string insteadWhen;
  std::string insteadClip;
  std::array<RigTrack, kBoneCount + 1> tracks;
};

// One way of moving the legs. Feet are in the order hind left, fore left,
// hind right, fore right: each one's touchdown in the cycle, 0 to 1.
struct RigGait {
  std::string name;
  float from = 0;  // the ground speed (metres a second, before the body's scale) it starts at
  std::array<float, 4> feet{};
  float duty = 0.6f;    // share of the cycle a foot is on the ground
  float stride = 1.2f;  // ground covered per cycle, in leg lengths
  float lift = 0.2f;    // a foot's lift in its swing, in leg lengths
  float bob = 0.02f;    // the body's rise and fall, twice a cycle, in leg lengths
  float flex = 0;       // degrees the spine bends and stretches once a cycle
  float sway = 6;       // degrees the tail (and a sprawled body) swings once a cycle
  float nod = 3;        // degrees the neck swings down and up twice a cycle, against the bob
};

struct RigClips {
  std::string file;
  std::vector<RigGait> gaits;  // by `from`, rising
  std::vector<RigClip> clips;
  [[nodiscard]] const RigClip* clip(std::string_view name) const;
};

// Parses clip text; `file` names it in errors and places a `base` file
// (a sibling file whose clips and gaits this one adds to or replaces).
std::shared_ptr<const RigClips> parseRigClips(std::string_view text, const std::string& file,
                                              std::vector<SceneError>& errors);
std::shared_ptr<const RigClips> loadRigClipsFile(const std::string& path, std::vector<SceneError>& errors);
// The clips of a file, read on first use and shared; faults logged once.
std::shared_ptr<const RigClips> sharedRigClips(const std::string& path);

}  // namespace prowl
