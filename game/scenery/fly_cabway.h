// The flying cableway: a cabin that rises from a station to the take-off
// point above it, cruises from take-off point to take-off point, lands at
// the next station, waits there with its walls open, and rises again, for
// as long as the level runs. Also the ride camera switch and a simpler
// flyer that loops over its own waypoints.
#pragma once

#include <string>
#include <vector>

#include "platform/anim/animation_state_machine.h"
#include "platform/audio/audio_source.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/light.h"

namespace prowl {

class FlyCabway : public Component {
 public:
  float speedCruise = 0;
  float speedTakeoffLanding = 0;
  int WaitingTime = 0;                     // a stop waits WaitingTime / 3 whole seconds
  std::vector<Ref<SceneObject>> Waypoint;  // the stations, in flight order
  float distanceLanding = 0;
  float speed = 0;
  Ref<SceneObject> Goal{"Goal"};
  Vec3 velocity;
  float distanceNextWaypoint = 0;
  int indexWaypoint = 0;
  // S1, T1, then Tk, Sk, Tk for every further station: 3N - 1 entries.
  std::vector<Ref<SceneObject>> WaypointInternal;
  int secArray = 0;
  Quat rot;
  bool execMoveTo = false;
  std::string phase;
  int stopTime = 0;
  float distanceFromWaypoint = 0;
  Ref<AudioSource> audioSource{"audioSource"};
  Ref<AnimationStateMachine> anim{"anim"};
  Ref<SceneObject> colliderWall1{"colliderWall1"};
  Ref<SceneObject> colliderWall2{"colliderWall2"};
  Ref<SceneObject> colliderWall3{"colliderWall3"};
  Ref<SceneObject> colliderWall4{"colliderWall4"};
  Ref<SceneObject> colliderWall5{"colliderWall5"};
  int round = 0;
  bool canCallFunction = true;

  void onCreate() override;
  void onFrame() override;

  // The phase for flying onto route entry `actualIndex`; clears `round`.
  std::string GetPhase(int actualIndex);
  // One step of the cabin, after a wait of stopTime / 3 seconds; at most one
  // is pending, so the cabin moves at most every second frame.
  Routine MoveTo(bool exec);

  static void describe(ClassBuilder<FlyCabway>& c) {
    c.field("speedCruise", &FlyCabway::speedCruise)
        .field("speedTakeoffLanding", &FlyCabway::speedTakeoffLanding)
        .field("WaitingTime", &FlyCabway::WaitingTime)
        .field("Waypoint", &FlyCabway::Waypoint);
  }

 private:
  // The walls are looked up by name every time, so a rebuilt cabin still works.
  void setWalls(bool on);
};

class FlyWayPoint : public Component {
 public:
  float speed = 0;
  float speedRotation = 0;
  int distanceFromWaypoint = 0;
  Ref<SceneObject> Goal{"Goal"};
  Vec3 velocity;
  float distanceNextWaypoint = 0;
  int indexWaypoint = 0;
  std::vector<Ref<SceneObject>> Waypoint;

  void onCreate() override;
  void onFrame() override;

  static void describe(ClassBuilder<FlyWayPoint>& c) {
    c.field("speed", &FlyWayPoint::speed)
        .field("speedRotation", &FlyWayPoint::speedRotation)
        .field("distanceFromWaypoint", &FlyWayPoint::distanceFromWaypoint)
        .field("Waypoint", &FlyWayPoint::Waypoint);
  }
};

// Switches to the ride camera while anything is inside its volume.
class LockPassenger : public Component {
 public:
  Ref<Camera> camPlayer{"camPlayer"};
  Ref<Camera> camCine{"camCine"};

  void onTriggerEnter(Collider&) override;
  void onTriggerExit(Collider&) override;

  static void describe(ClassBuilder<LockPassenger>& c) {
    c.field("camPlayer", &LockPassenger::camPlayer).field("camCine", &LockPassenger::camCine);
  }
};

}  // namespace prowl
