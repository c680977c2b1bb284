// A posed skeleton on a character: the component names the body's look file
// and its clip file, and once a frame (after the object's animation state
// machine has advanced) turns the state being played, any blend into the
// next, and the ground the object covered into bone frames.
//
// The legs follow the gaits of the clip file by the distance actually
// covered, so the feet stay put on the ground at any speed. A fore leg may
// reach for an object under the body (a paw the clips move, directly or
// under a frame of its own): while that object is away from where it
// started, seen in the body's frame, the leg points its foot at it.
//
// The bone frames are kept in preallocated arrays; posing allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/anim/body_look.h"
#include "platform/anim/rig_clips.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class AnimationSystem;
class AnimationStateMachine;
struct AnimState;

// Per bone, a column-major 4 × 4 matrix, bone after bone.
using BoneMatrices = std::array<float, 16 * std::size_t{kBoneCount}>;

class Rig : public Component {
 public:
  // Both relative to the project's content root.
  std::string look;
  std::string clips;
  // Where the body's ground point sits in the object's frame.
  Vec3 offset;
  Ref<SceneObject> foreLeftReach{"foreLeftReach"};
  Ref<SceneObject> foreRightReach{"foreRightReach"};

  // Loaded on first use; null when the file is missing or has faults (logged).
  [[nodiscard]] const BodyLook* bodyLook() const;
  [[nodiscard]] const RigClips* rigClips() const;
  [[nodiscard]] const Skeleton& skeleton() const { return skeleton_; }

  // Per bone, the matrix taking a point of the body at rest to where the pose
  // puts it (both in the body's frame). Made from the last pose when first
  // asked for after it, so a body nothing draws (a headless run) costs none.
  [[nodiscard]] const BoneMatrices& boneMatrices() const;
  // Posed places in the object's frame.
  [[nodiscard]] Vec3 jointPosition(Bone bone) const;
  // 0 fore left, 1 fore right, 2 hind left, 3 hind right.
  [[nodiscard]] Vec3 footPosition(int leg) const;
  // How far the pose carries the whole body from its place at rest, in the
  // object's frame: a pounce forward, a crouch down.
  [[nodiscard]] Vec3 bodyShift() const;
  // Cycles of the gait so far, and the smoothed ground speed (m/s, body units).
  [[nodiscard]] double gaitPhase() const { return phase_; }
  [[nodiscard]] float groundSpeed() const { return speed_; }
  // How many times the bones were posed.
  [[nodiscard]] std::uint64_t poseCount() const { return poses_; }

  // Called by the AnimationSystem after the state machines advance. Without
  // `shape` only the gait's phase and the ground speed move on; the bones
  // keep their last pose.
  void pose(double dt, bool shape = true);

  void onCreate() override;

  static void describe(ClassBuilder<Rig>& c) {
    c.field("look", &Rig::look)
        .contentFile(AssetKind::Look)
        .field("clips", &Rig::clips)
        .contentFile(AssetKind::Clips)
        .field("offset", &Rig::offset)
        .field("foreLeftReach", &Rig::foreLeftReach)
        .field("foreRightReach", &Rig::foreRightReach);
  }

 private:
  friend class AnimationSystem;
  struct Frame {
    Quat rotation;
    Vec3 position;
  };
  struct Pose {
    std::array<Quat, kBoneCount> turn{};
    Vec3 shift;
  };
  struct GaitMix {
    const RigGait* a = nullptr;
    const RigGait* b = nullptr;
    float mix = 0;     // share of b
    float amount = 0;  // how much the legs follow the gait (0 at a standstill)
  };

  bool ensureLoaded() const;
  // The file `file` (the field `field`) names; empty, logged, when refused.
  [[nodiscard]] std::string resolve(const std::string& field, const std::string& file) const;
  void measureGround(double dt);
  [[nodiscard]] GaitMix gaitMix() const;
  // A state's clip, or the one its "instead" names while that parameter is up.
  [[nodiscard]] const RigClip* clipFor(const AnimState& state) const;
  void sampleClip(const RigClip* clip, float t, bool loop, const GaitMix& gait, Pose& out) const;
  void legIk(int leg, Vec3 to, Quat& upper, Quat& knee) const;
  // Where a leg's hip is under `pose`, and the frame it hangs from.
  void hipFrame(const Pose& pose, int leg, Vec3& hip, Quat& hangsFrom) const;
  void gaitLegs(const RigGait& g, Pose& out, float weight) const;
  void reach(Pose& pose);
  void compose(const Pose& pose);

  mutable bool loaded_ = false;
  mutable std::shared_ptr<const BodyLook> look_;
  mutable std::shared_ptr<const RigClips> clips_;
  mutable Skeleton skeleton_;
  AnimationStateMachine* machine_ = nullptr;
  AnimationSystem* system_ = nullptr;
  std::array<Frame, kBoneCount> frames_{};
  mutable BoneMatrices matrices_{};
  mutable bool matricesStale_ = false;  // all zero until the first pose
  std::array<Vec3, 2> reachRest_{};
  bool havePosition_ = false;
  Vec3 lastPosition_;
  double phase_ = 0;
  float speed_ = 0;  // body units a second, signed by the facing
  std::uint64_t poses_ = 0;
  // What the last pose showed, for fading out of a switch that has no blend.
  Pose shown_;
  const AnimState* shownState_ = nullptr;
  const AnimState* shownTarget_ = nullptr;
  const RigClip* shownClip_ = nullptr;
  double cutLeft_ = 0;
};

}  // namespace prowl
