// The player's animal: tank steering from the on-screen stick, a body that
// leans into the ground under it, the actions the HUD buttons and the clips'
// events call, and three vitals that drain ever faster the longer the level
// runs.
//
// Each physics step, in this order: the level clock, the stick (walk =
// v × dt × 0.3, also fed to "WalkFloat" while drinking), the move and turn
// (not while drinking), the scenery block, the ground lean, the ground hold,
// then the vitals.
//
// Still scenery (trees, rocks, cave walls: colliders without a body) is
// solid: the ground covered since the last step is swept as an upright
// capsule round the body, and a move that meets something keeps what lies
// along its surface, so the animal slides round a trunk instead of stopping
// dead. The capsule starts a stride over the ground, so the terrain and
// stones lower than that are walked over; a jump of more than a few metres
// in one step is a placement, not a walk, and is not swept.
//
// The body is kinematic and the walking clips carry it along its own leaning
// forward axis, so nothing else keeps it on the ground: the hold sets its
// pivot the prefab's height over the "Terrain" under it, and a move that
// would leave every terrain's square (the map) is taken back along the axis
// that leaves it, so the body slides along the edge. A body placed beyond a
// terrain, or higher over it than the probe reaches, is left where it is. Trigger stays come
// after the step, so what they do to the bars shows in the next step's test.
//
// The bars clamp what they show; the three *LevelValue mirrors keep the raw
// numbers, and only the mirrors decide death. Nothing marks the death as
// handled: every step in which the test holds asks for another `gameOver` a
// second later, and each of them raises the same flag.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/anim/animation_state_machine.h"
#include "platform/audio/audio_source.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"
#include "platform/ui/image.h"

namespace prowl {

class PhysicsWorld;

class PlayerController : public Component {
 public:
  static constexpr float kForwardSpeed = 0.3f;  // units per second at full stick
  static constexpr float kTurnRate = 60;        // degrees per second at full stick
  static constexpr float kProbeRadius = 0.1f;
  static constexpr float kProbeLength = 5;
  static constexpr float kTiltRate = 5;  // share of the remaining lean closed per second
  // The prefab's pivot over the ground (the paws are this far below it).
  static constexpr float kPivotHeight = 0.3f;
  // How far inside the map's edge the body keeps, so it never looks over
  // the end of the world at the camera's distance.
  static constexpr float kEdgeMargin = 2;
  // The swept capsule: its reach round the pivot (the body is 1.6 long and
  // 0.7 wide), its bottom and top over the ground.
  static constexpr float kBodyReach = 0.6f;
  static constexpr float kStepHeight = 0.45f;
  static constexpr float kBodyTop = 1.75f;
  static constexpr float kPlacementJump = 3;
  static constexpr float kDrainDivisor = 1000000;
  static constexpr float kWaterDrainDivisor = 100000;
  static constexpr float kDrinkRefill = 0.00005f;
  // A double on purpose: the bar's float is widened before the comparison,
  // so a bar at exactly 0.97f counts as above the limit.
  static constexpr double kDrinkLimit = 0.97;
  static constexpr double kGameOverDelay = 1;
  static constexpr float kOneShotVolume = 0.7f;
  // One second of the source's own clip at 44.1 kHz.
  static constexpr std::uint64_t kSoundDelaySamples = 44100;

  Ref<SceneObject> endDrink{"endDrink"};
  // Left to the water animals, which show it when they bite.
  Ref<SceneObject> playerCameraBlood{"playerCameraBlood"};
  // Raised by both attacks and lowered only by the clips' `attackBoolCheck`;
  // the wild animals count a paw contact as a hit only while it is up.
  bool attackBool = false;
  // Up only while a "Water" stay is handled. Stays come after the step's
  // vitals and lower it again, so the health drain it would skip goes on.
  bool healthBool = false;
  bool eatBool = false;
  // Written only by stays: it keeps its value after the body leaves a volume.
  bool insideWaterBool = false;
  Ref<Image> playerHealth{"playerHealth"};
  Ref<Image> waterLevel{"waterLevel"};
  Ref<Image> hungerLevel{"hungerLevel"};
  // Content-relative WAV files; an empty one plays nothing.
  std::string DieSound;
  std::string AttackSound;
  std::string FootstepSound;
  std::string IdleSound;
  std::string RoarSound;
  float gameTime = 0;
  float waterLevelValue = 0;
  float healthLevelValue = 0;
  float hungerLevelValue = 0;
  Ref<AnimationStateMachine> anim{"anim"};

  void Run();
  void StopRun();
  void Jump();
  void Attack();
  void stopAttack();
  void attackBoolCheck();
  void PawAttack();
  void Rest();
  void stopRest();
  void Roar();
  void stopRoar();
  void Creeping();
  void stopCreeping();
  void Sleeping();
  void stopSleeping();
  void Eating();
  void stopEating();
  void soundPlay();
  void pDieSound();
  void pAttackSound();
  void pFootstepSound();
  void pIdleSound();
  void pRoarSound();
  void levelClear();
  void gameOver();

  void onCreate() override;
  void onStep() override;
  void onTriggerStay(Collider& other) override;

  static void describe(ClassBuilder<PlayerController>& c);

 private:
  void keepClearOfScenery();
  void followGround();
  void holdGround();
  // The ground's height under a world point: the first terrain whose square
  // holds the point with kEdgeMargin to spare; nothing beyond all of them.
  [[nodiscard]] std::optional<float> groundAt(Vec3 world) const;
  void vitalsStep();
  void playOnce(const std::string& file, std::size_t slot);
  void endDrinking();

  Ref<AudioSource> sound{"sound"};
  // The five clips as last looked up, so a footstep in every walk cycle does
  // not go through the clip cache's text keys.
  struct ClipSlot {
    std::string file;
    std::shared_ptr<const AudioClip> clip;
  };
  std::array<ClipSlot, 5> clips_;
  PhysicsWorld* world_ = nullptr;
  // The level's terrains, found on the first step (every object exists by then).
  std::vector<Ref<TerrainCollider>> terrains_;
  bool terrainsFound_ = false;
  Vec3 lastOnMap_;  // where the last hold left the body
  Vec3 lastClear_;  // where the last scenery block left the body
  bool clearKnown_ = false;
  bool onMap_ = false;
};

}  // namespace prowl
