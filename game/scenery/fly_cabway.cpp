/*
 * Flies a cabin along a route built once from its stations, and moves a simpler flyer and two ride
 * cameras. Each frame the cabin measures the distance to its goal, and on arrival advances the
 * route index, asks GetPhase which kind of leg follows, and sets speed and arrival distance from
 * the answer. The movement itself happens in the MoveTo routine, which onFrame starts only while
 * canCallFunction is true. The phases depend on object names: stations must begin with "Sta" and
 * have a child called "TakeOff".
 */
#include "game/scenery/fly_cabway.h"

#include "platform/core/engine.h"

namespace prowl {

namespace {

// Towards `goal` by at most `maxStep`, landing exactly on it when closer.
Vec3 moveTowards(Vec3 from, Vec3 goal, float maxStep) {
  const Vec3 delta = goal - from;
  const float dist = delta.length();
  // Returning the goal itself lets a later distance test against 0 succeed, and keeps the division
  // below away from a zero length. From 5 away with a step of 2 the result is two fifths of the
  // way; from 1.5 away it is the goal.
  if (dist <= maxStep || dist == 0) return goal;
  return from + delta / dist * maxStep;
}

bool startsWith(const SceneObject* o, std::string_view prefix) { return o && o->name().starts_with(prefix); }

constexpr const char* kWalls[] = {"colliderWall1", "colliderWall2", "colliderWall3", "colliderWall4",
                                  "colliderWall5"};

}  // namespace

void FlyCabway::onCreate() {
  audioSource = object().find<AudioSource>();
  anim = object().findInChildren<AnimationStateMachine>();
  execMoveTo = true;
  distanceFromWaypoint = 1;
  phase = "DEFAULT";
  distanceLanding = 0.1f;
  // An empty station list leaves an empty route and no goal: the cabin stays put.
  const int n = static_cast<int>(Waypoint.size());
  // The first station gives two entries and each further one three, so one station makes 2 and two
  // make 5: S1, T1, T2, S2, T2. The writes below fill the size exactly.
  WaypointInternal.assign(n > 0 ? static_cast<std::size_t>(3 * n - 1) : 0,
                          Ref<SceneObject>("WaypointInternal"));
  if (n == 0) return;
  Goal = Waypoint[0].tryGet();
  // A station that is unset or lacks the child gives a null entry, and the cabin stops for good
  // once that entry becomes its goal.
  auto takeOff = [](const Ref<SceneObject>& station) -> SceneObject* {
    const SceneObject* s = station.tryGet();
    return s ? s->child("TakeOff") : nullptr;
  };
  secArray = 0;
  WaypointInternal[secArray++] = Waypoint[0].tryGet();
  WaypointInternal[secArray++] = takeOff(Waypoint[0]);
  for (int k = 1; k < n; ++k) {
    SceneObject* t = takeOff(Waypoint[k]);
    WaypointInternal[secArray++] = t;
    WaypointInternal[secArray++] = Waypoint[k].tryGet();
    WaypointInternal[secArray++] = t;
  }
}

// Compares the names of the entry being flown to and the one before it. A null entry matches no
// prefix and so ends in "ERROR", which leaves speed and arrival distance as they were.
std::string FlyCabway::GetPhase(int actualIndex) {
  // After a wrap the index is 1, whose predecessor is the first station, so the names alone would
  // say TAKEOFF. The cabin really comes from the last take-off point, hence the forced cruise,
  // used up by this one call.
  if (round == 1) {
    round = 0;
    return "CRUISE";
  }
  if (actualIndex - 1 < 0 || actualIndex >= static_cast<int>(WaypointInternal.size())) return "DEFAULT";
  const SceneObject* current = WaypointInternal[actualIndex].tryGet();
  const SceneObject* previous = WaypointInternal[actualIndex - 1].tryGet();
  if (startsWith(current, "Sta") && startsWith(previous, "TakeOff")) return "LANDING";
  if (startsWith(current, "Take") && startsWith(previous, "TakeOff")) return "CRUISE";
  if (startsWith(current, "Take") && startsWith(previous, "Sta")) return "TAKEOFF";
  return "ERROR";
}

void FlyCabway::setWalls(bool on) {
  for (const char* name : kWalls)
    if (SceneObject* wall = object().child(name)) wall->setActive(on);
}

void FlyCabway::onFrame() {
  const SceneObject* goal = Goal.tryGet();
  if (!goal) return;
  const Vec3 p = transform().position();
  const float d = distance(p, goal->transform().position());
  distanceNextWaypoint = d;

  // Must run before the arrival test below, which may change the phase and clear stopTime again.
  if (phase.starts_with("LANDING") && d <= distanceLanding) stopTime = WaitingTime;

  // Unbounded on purpose: a long climb keeps raising the pitch until the cruise resets it.
  AudioSource* source = audioSource.tryGet();
  AnimationStateMachine* machine = anim.tryGet();
  if (phase == "LANDING") {
    if (source) source->pitch -= 0.001f;
    if (machine) machine->playbackSpeed -= 0.001f;
  } else if (phase == "CRUISE") {
    if (source) source->pitch = 1;
    if (machine) machine->playbackSpeed = 1;
  } else if (phase == "TAKEOFF") {
    if (source) source->pitch += 0.004f;
    if (machine) machine->playbackSpeed += 0.001f;
  }

  // The limit belongs to the leg being flown: 1 lets a take-off end early, while 0 makes landing
  // and cruise reach the goal exactly, which moveTowards provides.
  if (d <= distanceFromWaypoint) {
    const int length = static_cast<int>(WaypointInternal.size());
    ++indexWaypoint;
    // With five entries, index 5 passes the end and keeps the old goal. The next arrival makes it
    // 6, which wraps to 1 and sets round, so the cabin cruises to T1 and entry 0 is flown to only
    // at the start.
    if (indexWaypoint > length) {
      indexWaypoint = 1;
      ++round;
    }
    phase = GetPhase(indexWaypoint);
    if (phase == "LANDING") {
      speed = speedTakeoffLanding;
      distanceFromWaypoint = 0;
    } else if (phase == "CRUISE") {
      speed = speedCruise;
      stopTime = 0;
      distanceFromWaypoint = 0;
    } else if (phase == "TAKEOFF") {
      speed = speedTakeoffLanding;
      stopTime = 0;
      distanceFromWaypoint = 1;
      setWalls(true);
    }
    if (indexWaypoint >= 0 && indexWaypoint < length) Goal = WaypointInternal[indexWaypoint];
  }

  if (const SceneObject* g = Goal.tryGet()) velocity = (g->transform().position() - p) * speed;
  if (canCallFunction) engine().startRoutine(*this, MoveTo(false));
}

Routine FlyCabway::MoveTo(bool) {
  // Holds back further starts from onFrame until the wait is over.
  canCallFunction = false;
  // Copied before the wait, because onFrame keeps running meanwhile and may write stopTime.
  const int s = stopTime;
  if (s >= 1) setWalls(false);
  // Whole seconds: a stop of 10 waits 3, one of 2 waits none.
  const int wholeSeconds = s / 3;
  co_await waitSeconds(wholeSeconds);
  canCallFunction = true;
  // Goal is read after the wait, so the step heads for whatever onFrame has chosen by then.
  if (const SceneObject* g = Goal.tryGet())
    transform().setPosition(moveTowards(transform().position(), g->transform().position(),
                                        speed * static_cast<float>(engine().clock().frameDelta())));
  stopTime = 0;
}

void FlyWayPoint::onCreate() {
  if (!Waypoint.empty()) Goal = Waypoint[0];
}

void FlyWayPoint::onFrame() {
  const SceneObject* goal = Goal.tryGet();
  if (!goal) return;
  const Vec3 p = transform().position();
  distanceNextWaypoint = distance(p, goal->transform().position());
  if (distanceNextWaypoint <= static_cast<float>(distanceFromWaypoint)) {
    const int count = static_cast<int>(Waypoint.size());
    ++indexWaypoint;
    // At index == count the old goal stays for one more arrival. With three waypoints the index
    // runs 1, 2, 3, then 4 becomes 0 and the loop starts over.
    if (indexWaypoint > count) indexWaypoint = 0;
    if (indexWaypoint < count) Goal = Waypoint[indexWaypoint];
  }
  // Read again because the arrival above may have switched the goal; turning and moving then
  // already use the new one.
  const SceneObject* g = Goal.tryGet();
  if (!g) return;
  const Vec3 target = g->transform().position();
  velocity = (target - p) * speed;
  const auto dt = static_cast<float>(engine().clock().frameDelta());
  // Sitting on the goal gives no direction to look along; keep the facing.
  if ((target - p).length() > 1e-6f)
    transform().setRotation(slerp(transform().rotation(), Quat::lookRotation(target - p, Vec3::up()),
                                  clamp01(speedRotation * dt)));
  transform().setPosition(moveTowards(p, target, speed * dt));
}

void LockPassenger::onTriggerEnter(Collider&) {
  // The cameras are checked separately, so one unset reference does not keep the other from
  // switching.
  if (Camera* c = camPlayer.tryGet()) c->object().setActive(false);
  if (Camera* c = camCine.tryGet()) c->object().setActive(true);
}

void LockPassenger::onTriggerExit(Collider&) {
  if (Camera* c = camPlayer.tryGet()) c->object().setActive(true);
  if (Camera* c = camCine.tryGet()) c->object().setActive(false);
}

}  // namespace prowl
