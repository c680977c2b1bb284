// Keeps a camera behind and above a target (the player's animal, found by
// its tag unless a target is set), looking at a point on the ground a few
// metres ahead of it, so the target sits low in the view and the way ahead
// shows. The heading and the pivot follow with a short first-order lag,
// which closes part of the gap every frame and so never swings past a turn;
// the camera and its aim hang off the same followed heading, so the view
// stops turning when the target does. It never goes under a terrain and,
// when still scenery (a tree, a rock, a hill) stands between the target and
// the camera, it pulls in along the view line in front of it.
//
// The player may look around: the frame's look drags (a finger or the mouse
// on the free screen) and a controller's right stick orbit the view about
// the target; a moment after they let go it glides back behind the target.
// Runs in the frame calls, after the steps moved the target, so the view
// never lags a step behind. A shake request jolts the view for a moment
// without disturbing where the camera is heading.
#pragma once

#include <string>
#include <vector>

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class TerrainCollider;
class PhysicsWorld;

class FollowCamera final : public Component {
 public:
  Ref<SceneObject> target{"target"};
  std::string targetTag = "target";  // looked up while `target` is unset
  float distance = 6;                // behind the target, along its heading
  float height = 3;                  // above the target's pivot
  float lookAhead = 0;               // metres ahead of the target the view aims at
  float lookHeight = 1;              // the aimed point, above the pivot
  float positionLag = 0.15f;         // seconds, the lag's time constant; 0 snaps to the spot
  float turnLag = 0.25f;             // the same for the heading; 0 turns at once
  float clearance = 0.3f;            // free room kept round the camera
  float dragTurn = 200;              // degrees of orbit for a drag across the screen's width
  float stickTurn = 120;             // degrees a second at a full right stick
  float lookHold = 0.6f;             // seconds the view stays where it was looked before going home
  float returnLag = 0.35f;           // the way home's time constant

  // Degrees the view is turned away from behind the target.
  [[nodiscard]] float orbit() const { return orbit_; }

  // Jolts the view by up to `amplitude` units, dying away over `seconds`.
  // A new request replaces a weaker one still running.
  void shake(float amplitude, float seconds);
  [[nodiscard]] Vec3 shakeOffset() const { return shakeOffset_; }

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<FollowCamera>& c);

 private:
  [[nodiscard]] SceneObject* findTarget();
  [[nodiscard]] static float catchUp(float lag, float dt);
  void look(float dt);
  void place(float dt, bool snap);
  [[nodiscard]] float groundUnder(Vec3 p) const;
  [[nodiscard]] Vec3 unblocked(Vec3 from, Vec3 to) const;

  float yaw_ = 0;    // the followed heading, degrees about +y
  float orbit_ = 0;  // looked away from it, degrees
  float lookLeft_ = 0;
  Vec3 pivot_;   // the followed target position
  Vec3 spring_;  // the followed spot before the blocking tests
  bool placed_ = false;
  PhysicsWorld* world_ = nullptr;
  std::vector<Ref<TerrainCollider>> terrains_;
  [[nodiscard]] Vec3 nextShake(float dt);
  Vec3 shakeOffset_;
  float shakeAmplitude_ = 0;
  float shakeLeft_ = 0;
  float shakeLength_ = 0;
  float shakeClock_ = 0;
};

}  // namespace prowl
