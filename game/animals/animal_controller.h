// A wild animal: every land animal (tag "Animal") and crocodile (tag
// "waterAnimal") of a level carries one.
//
// A land animal is alerted once, when the player first comes within 20 units,
// flees to its flee point at the level's run speed and then walks its route
// through the "Point1".."Point3" volumes; one paw hit during an attack kills
// it, feeds and heals the player and counts the kill towards the mission.
// A crocodile patrols the "WPoint".."W4Point" volumes and, inside a "Thirst"
// volume, chases the player and bites on every contact while close.
//
// Every animal's creation resets the run's kill counters (kill_counters.h), so
// each level counts from zero (and so does a level in which an animal is
// created later on).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/animals/species.h"
#include "platform/anim/animation_state_machine.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/nav/navigation.h"
#include "platform/ui/text_label.h"

namespace prowl {

class PlayerController;

class AnimalController : public Component {
 public:
  AnimalController();

  Ref<SceneObject> Player{"Player"};
  Ref<SceneObject> giraffeLeg1{"gLeg1"};
  Ref<SceneObject> giraffeLeg2{"gleg2"};
  Ref<SceneObject> giraffeLeg3{"gleg3"};
  Ref<SceneObject> giraffeLeg4{"gleg4"};

 private:
  Ref<AnimationStateMachine> animalAnim{"animalAnim"};
  Ref<NavigationAgent> agent{"agent"};
  float dist = 0;

 public:
  bool bloodOnce = true;
  bool animalBloodOnce = true;

 private:
  Ref<AudioSource> voice{"Animalsound"};

 public:
  // Content-relative WAV files.
  std::string DieSound;
  std::string AttackSound;
  std::string FootstepSound;
  std::string IdleSound;
  std::string RoarSound;

  bool p1 = false;
  bool p2 = false;
  bool p3 = false;
  bool wp1 = false;
  bool wp2 = false;
  bool wp3 = false;
  bool wp4 = false;
  bool startAttack = false;
  bool deathBool = false;
  bool once = true;
  bool deathOnce = true;
  bool areaOnce = true;
  bool waterAnimalAttack = false;

  std::vector<Ref<SceneObject>> runPoints;
  std::vector<Ref<SceneObject>> waterAnimalRP;

  Ref<SceneObject> Blood{"Blood"};
  Ref<SceneObject> childBlood{"childBlood"};

  Ref<TextLabel> deerTextCounter{"deerTextCounter"};
  Ref<TextLabel> stagTextCounter{"stagTextCounter"};
  Ref<TextLabel> zebraTextCounter{"zebraTextCounter"};
  Ref<TextLabel> cowTextCounter{"cowTextCounter"};
  Ref<TextLabel> foxTextCounter{"foxTextCounter"};
  Ref<TextLabel> rabbitTextCounter{"rabbitTextCounter"};
  Ref<TextLabel> hyenaTextCounter{"hyenatextCounter"};
  Ref<TextLabel> giraffeTextCounter{"giraffeTextCounter"};
  Ref<TextLabel> pigTextCounter{"pigTextCounter"};
  Ref<TextLabel> sheepTextCounter{"sheepTextCounter"};
  Ref<TextLabel> goatTextCounter{"goatTextCounter"};
  Ref<TextLabel> rhinoTextCounter{"rhinoTextCounter"};
  Ref<TextLabel> elephantTextCounter{"elephantTextCounter"};
  Ref<TextLabel> buffaloTextCounter{"buffaloTextCounter"};

  // Bound to animation events by name.
  void pDieSound();
  void pAttackSound();
  void pFootstepSound();
  void pIdleSound();
  void pRoarSound();
  void levelClear();
  void gameOver();

  // Distance to the player as of the last physics step.
  [[nodiscard]] float distance() const { return dist; }
  void onCreate() override;
  void onStep() override;
  void onFrame() override;
  void onContactBegin(const Contact& contact) override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;

  static void describe(ClassBuilder<AnimalController>& c);

 private:
  [[nodiscard]] Ref<TextLabel>& labelOf(Kill kill);

  void PointPickup();
  void firstFrameRoute();
  void alert();
  void runAndSpeed();
  void pawHit(const Contact& contact);
  void countKill();
  void bite();
  void deathBoolCheck();
  void bloodDestroy();
  void playerMoveTowards();
  void playSound(const std::shared_ptr<const AudioClip>& clip);

  [[nodiscard]] bool isLand() const;
  [[nodiscard]] bool isWater() const;
  [[nodiscard]] PlayerController& playerController() const;
  // The position of a route entry; false when the entry is missing.
  static bool pointAt(const std::vector<Ref<SceneObject>>& points, int entry, Vec3& out);

  // Resolved once on creation, so playing a sound reads no file and builds no name.
  std::shared_ptr<const AudioClip> dieClip_, attackClip_, footstepClip_, idleClip_, roarClip_;
};

}  // namespace prowl
