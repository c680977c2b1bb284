// The flying cableway on one, two and three stations: the route, the phase
// choice, the full cycle, the stops with their walls, sound and animation;
// the waypoint flyer and the ride camera.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/scenery/fly_cabway.h"
#include "platform/audio/audio_source.h"
#include "scenery/stage.h"

namespace prowl::stage_test {
namespace {

// Exact in binary, so the cabin's steps (speed / 64) are too.
constexpr double kFrame = 1.0 / 64;

// A null reference reads as "-", which no expected path equals, so a missing goal or route entry
// fails the comparison with readable text.
std::string pathOf(const Ref<SceneObject>& r) { return r ? r.tryGet()->path() : "-"; }

// True only with all five walls active: a single one switched off already counts as a stop to the
// callers.
bool wallsOn(Stage& s) {
  for (const char* w : {"colliderWall1", "colliderWall2", "colliderWall3", "colliderWall4", "colliderWall5"})
    if (!s.at(std::string("Cabin/") + w).activeSelf()) return false;
  return true;
}

// One change of indexWaypoint, with the phase and goal read at the end of the frame in which it
// changed.
struct Advance {
  int index;
  std::string phase;
  std::string goal;
  bool stoppedBefore;  // the walls were off at some frame since the previous advance
  // Compares all four members, so a whole flight can be checked with one EXPECT_EQ on two vectors.
  bool operator==(const Advance&) const = default;
};

// gtest finds this through the argument's namespace and prints a failed flight with it, advance by
// advance.
std::ostream& operator<<(std::ostream& o, const Advance& a) {
  return o << "{" << a.index << ", " << a.phase << ", " << a.goal << ", " << a.stoppedBefore << "}";
}

// Steps the stage frame by frame and notes each change of index until `count` are seen. The limit
// is 64 * 200 = 12800 frames, 200 simulated seconds; a cabin that gets stuck yields a shorter
// vector, which then differs from the expected one instead of hanging the test. It goes on from
// wherever the stage stands, and the index it starts with is not recorded.
std::vector<Advance> fly(Stage& s, std::size_t count) {
  auto& cab = s.get<FlyCabway>("Cabin");
  std::vector<Advance> out;
  bool wallsWentOff = false;
  int last = cab.indexWaypoint;
  for (int f = 0; f < 64 * 200 && out.size() < count; ++f) {
    s.frames(1, kFrame);
    if (cab.indexWaypoint != last) {
      out.push_back({cab.indexWaypoint, cab.phase, pathOf(cab.Goal), wallsWentOff});
      last = cab.indexWaypoint;
      wallsWentOff = false;
    }
    // Comes after the reset above on purpose: walls found off in the very frame of an advance
    // count for the next advance. Thus a stop made while landing at index 3 shows up as true on
    // the entry for index 4.
    wallsWentOff = wallsWentOff || !wallsOn(s);
  }
  return out;
}

// The first station adds itself and its take-off point; each later one adds take-off point,
// station, take-off point, since the cabin both arrives and leaves by way of it. That makes 3n - 1
// entries: 2, 5 and 8 for one, two and three stations.
TEST(FlyCabway, BuildsTheRouteFromTheStationsAndTheirTakeOffPoints) {
  struct Row {
    const char* fixture;
    std::vector<std::string> route;
  };
  const Row rows[] = {
      {"cableway1", {"Sta1", "Sta1/TakeOff"}},
      {"cableway2", {"Sta1", "Sta1/TakeOff", "Sta2/TakeOff", "Sta2", "Sta2/TakeOff"}},
      {"cableway3",
       {"Sta1", "Sta1/TakeOff", "Sta2/TakeOff", "Sta2", "Sta2/TakeOff", "Sta3/TakeOff", "Sta3",
        "Sta3/TakeOff"}},
  };
  for (const Row& r : rows) {
    Stage s(r.fixture);
    auto& cab = s.get<FlyCabway>("Cabin");
    std::vector<std::string> route;
    for (const auto& e : cab.WaypointInternal) route.push_back(pathOf(e));
    EXPECT_EQ(route, r.route) << r.fixture;
    EXPECT_EQ(cab.phase, "DEFAULT");
    EXPECT_EQ(pathOf(cab.Goal), "Sta1");
    EXPECT_FLOAT_EQ(cab.distanceFromWaypoint, 1);
    EXPECT_FLOAT_EQ(cab.distanceLanding, 0.1f);
    EXPECT_EQ(cab.audioSource.tryGet(), s.at("Cabin").find<AudioSource>());
    EXPECT_EQ(cab.anim.tryGet(), s.at("Cabin/Body").find<AnimationStateMachine>());
  }
}

// An index equal to the route's length (8 for cableway3) gives DEFAULT, and so does entry 0 in
// round 0. A round of 1 turns the same entries into CRUISE, as at index 3, which is LANDING in
// round 0.
TEST(FlyCabway, PhaseChoiceByRouteEntryNamesAndRound) {
  struct Row {
    const char* fixture;
    int index;
    int round;
    const char* phase;
  };
  const Row rows[] = {
      {"cableway3", 0, 0, "DEFAULT"},    {"cableway3", 1, 0, "TAKEOFF"},  {"cableway3", 2, 0, "CRUISE"},
      {"cableway3", 3, 0, "LANDING"},    {"cableway3", 4, 0, "TAKEOFF"},  {"cableway3", 7, 0, "TAKEOFF"},
      {"cableway3", 8, 0, "DEFAULT"},    {"cableway3", 3, 1, "CRUISE"},   {"cableway3", 0, 1, "CRUISE"},
      {"cableway_odd", 3, 0, "ERROR"},   {"cableway_odd", 4, 0, "ERROR"}, {"cableway_odd", 5, 0, "CRUISE"},
      {"cableway_odd", 6, 0, "LANDING"},
  };
  for (const Row& r : rows) {
    Stage s(r.fixture);
    auto& cab = s.get<FlyCabway>("Cabin");
    cab.round = r.round;
    EXPECT_EQ(cab.GetPhase(r.index), r.phase) << r.fixture << " #" << r.index << " round " << r.round;
    // GetPhase is more than a query: it leaves round at 0 whatever it was, so a second call with
    // the same index can answer differently.
    EXPECT_EQ(cab.round, 0) << r.fixture << " #" << r.index;
  }
}

// The last index of a lap equals the route's length, where the phase is DEFAULT and the goal stays
// the previous one. The next lap starts at 1, not 0, and its first phase is CRUISE instead of
// TAKEOFF.
TEST(FlyCabway, FullCycleForOneTwoAndThreeStations) {
  struct Row {
    const char* fixture;
    std::vector<Advance> advances;
  };
  const std::string t1 = "Sta1/TakeOff", t2 = "Sta2/TakeOff", t3 = "Sta3/TakeOff";
  const Row rows[] = {
      // Rises to its take-off point and hovers there for good.
      {"cableway1",
       {{1, "TAKEOFF", t1, false},
        {2, "DEFAULT", t1, false},
        {1, "CRUISE", t1, false},
        {2, "DEFAULT", t1, false},
        {1, "CRUISE", t1, false},
        {2, "DEFAULT", t1, false}}},
      // After the first lap it shuttles T2, T1, T2, S2, landing only at S2.
      {"cableway2",
       {{1, "TAKEOFF", t1, false},
        {2, "CRUISE", t2, false},
        {3, "LANDING", "Sta2", false},
        {4, "TAKEOFF", t2, true},
        {5, "DEFAULT", t2, false},
        {1, "CRUISE", t1, false},
        {2, "CRUISE", t2, false},
        {3, "LANDING", "Sta2", false},
        {4, "TAKEOFF", t2, true},
        {5, "DEFAULT", t2, false}}},
      // From the second lap on it passes over S1 at cruise height.
      {"cableway3",
       {{1, "TAKEOFF", t1, false},
        {2, "CRUISE", t2, false},
        {3, "LANDING", "Sta2", false},
        {4, "TAKEOFF", t2, true},
        {5, "CRUISE", t3, false},
        {6, "LANDING", "Sta3", false},
        {7, "TAKEOFF", t3, true},
        {8, "DEFAULT", t3, false},
        {1, "CRUISE", t1, false},
        {2, "CRUISE", t2, false},
        {3, "LANDING", "Sta2", false},
        {4, "TAKEOFF", t2, true},
        {5, "CRUISE", t3, false}}},
  };
  for (const Row& r : rows) {
    Stage s(r.fixture);
    EXPECT_EQ(fly(s, r.advances.size()), r.advances) << r.fixture;
    // Routines must not pile up over the laps and stops.
    EXPECT_LE(s.engine().runningRoutines(), 1u) << r.fixture;
  }
  // The hovering single cabin sits exactly on its take-off point.
  Stage one("cableway1");
  // Six advances are the whole cableway1 row above; one more second follows before the position is
  // compared exactly, without a tolerance.
  fly(one, 6);
  one.frames(64, kFrame);
  EXPECT_EQ(one.at("Cabin").transform().position(), one.at("Sta1/TakeOff").transform().position());
}

// The wait is WaitingTime / 3 in integer division: 10 gives 3 s, 5 gives 1 s, 2 gives 0 s. A value
// of 1 or 2 still switches the walls off, though it adds no whole second; only 0 leaves them on
// throughout.
TEST(FlyCabway, StopsWaitWaitingTimeThirdsInWholeSecondsWithTheWallsOff) {
  struct Row {
    int waiting;
    double waitSeconds;
    bool wallsOff;
  };
  const Row rows[] = {{10, 3, true}, {5, 1, true}, {3, 1, true}, {2, 0, true}, {1, 0, true}, {0, 0, false}};
  for (const Row& r : rows) {
    Stage s("cableway2");
    auto& cab = s.get<FlyCabway>("Cabin");
    cab.WaitingTime = r.waiting;
    const Vec3 station = s.at("Sta2").transform().position();
    int hover = 0;  // frames ending within 0.1 of the station, not on it
    int offFrames = 0;
    bool landed = false;
    for (int f = 0; f < 64 * 60 && cab.indexWaypoint < 4; ++f) {
      s.frames(1, kFrame);
      const float d = distance(s.at("Cabin").transform().position(), station);
      // The wait is spent inside the landing distance of 0.1 but short of the station itself, so
      // frames at distance 0 are left out and noted in `landed` instead.
      if (cab.phase == "LANDING" && d > 0 && d <= 0.1f) ++hover;
      if (!wallsOn(s)) ++offFrames;
      landed = landed || d == 0;
    }
    ASSERT_EQ(cab.phase, "TAKEOFF") << r.waiting;
    EXPECT_TRUE(landed) << r.waiting;
    EXPECT_GE(hover * kFrame, r.waitSeconds) << r.waiting;
    // Three frames of slack cover the approach within the radius: for a WaitingTime of 10, between
    // 192 and 195 frames are accepted.
    EXPECT_LE(hover * kFrame, r.waitSeconds + 3 * kFrame) << r.waiting;
    EXPECT_EQ(offFrames > 0, r.wallsOff) << r.waiting;
    EXPECT_TRUE(wallsOn(s)) << r.waiting << ": on again for the take-off";
    EXPECT_EQ(cab.stopTime, 0) << r.waiting;
  }
}

// Ten frames of take-off raise the pitch by 0.04 and the playback speed by 0.01; ten frames of
// landing lower both by 0.01. Cruise puts both back to exactly 1, which is why landing is measured
// from 1.
TEST(FlyCabway, PitchAndPlaybackRiseInTakeOffResetInCruiseFallInLanding) {
  Stage s("cableway2");
  auto& cab = s.get<FlyCabway>("Cabin");
  auto& source = s.get<AudioSource>("Cabin");
  auto& machine = s.get<AnimationStateMachine>("Cabin/Body");
  s.frames(1, kFrame);  // the first advance; the phase was still DEFAULT
  ASSERT_EQ(cab.phase, "TAKEOFF");
  EXPECT_FLOAT_EQ(source.pitch, 1);
  s.frames(10, kFrame);
  EXPECT_NEAR(source.pitch, 1.04f, 1e-5);
  EXPECT_NEAR(machine.playbackSpeed, 1.01f, 1e-5);
  while (cab.phase != "CRUISE") s.frames(1, kFrame);
  // The frame that changes the phase still ran under the old one, so the reset shows one frame
  // later.
  s.frames(1, kFrame);
  EXPECT_EQ(source.pitch, 1);
  EXPECT_EQ(machine.playbackSpeed, 1);
  while (cab.phase != "LANDING") s.frames(1, kFrame);
  s.frames(10, kFrame);
  EXPECT_NEAR(source.pitch, 0.99f, 1e-5);
  EXPECT_NEAR(machine.playbackSpeed, 0.99f, 1e-5);
}

// The speed stays 0 in DEFAULT, so a cabin that does not begin near its first goal cannot close
// the gap; 300 frames are about 4.7 s.
TEST(FlyCabway, ACabinAwayFromTheFirstStationNeverMoves) {
  Stage s("cableway3");
  s.at("Cabin").transform().setPosition({0, -1.5f, 0});
  s.frames(300, kFrame);
  auto& cab = s.get<FlyCabway>("Cabin");
  EXPECT_EQ(cab.phase, "DEFAULT");
  EXPECT_EQ(cab.speed, 0);
  EXPECT_EQ(cab.indexWaypoint, 0);
  EXPECT_EQ(s.at("Cabin").transform().position(), (Vec3{0, -1.5f, 0}));
}

TEST(FlyCabway, TheGamesPrefabFliesToItsSecondStationAndStopsThere) {
  Stage s("cableway_prefab");
  auto& cab = s.get<FlyCabway>("Cableway/Cabin");
  // Eight entries mean three stations, as in the cableway3 route.
  ASSERT_EQ(cab.WaypointInternal.size(), 8u);
  const Vec3 station = s.at("Cableway/Sta2").transform().position();
  bool landed = false;
  bool wallsWentOff = false;
  for (int f = 0; f < 64 * 120 && cab.indexWaypoint < 4; ++f) {
    s.frames(1, kFrame);
    // Both flags are latched because the stop is over by the time the loop ends at index 4. One
    // wall stands for the five here, as wallsOn looks for them under "Cabin/" and this cabin lies
    // deeper.
    landed = landed || s.at("Cableway/Cabin").transform().position() == station;
    wallsWentOff = wallsWentOff || !s.at("Cableway/Cabin/colliderWall3").activeSelf();
  }
  EXPECT_EQ(cab.phase, "TAKEOFF");
  EXPECT_TRUE(landed);
  EXPECT_TRUE(wallsWentOff);
  EXPECT_TRUE(s.at("Cableway/Cabin/colliderWall3").activeSelf());
}

TEST(FlyWayPoint, LoopsOverItsWaypointsTurningTowardsEach) {
  Stage s("flyer");
  auto& loop = s.get<FlyWayPoint>("Loop");
  auto& lone = s.get<FlyWayPoint>("Lone");
  SceneObject& flyer = s.at("Loop");
  struct Row {
    int index;
    std::string goal;
    Vec3 at;  // where the flyer is when it advances
  };
  // Index 3 is one past the last waypoint: the goal stays C and the flyer stays put until the next
  // advance wraps to 0 and A. Hence two rows share the position {0, 0, 10}.
  const Row expected[] = {{1, "Points/B", {10, 0, 0}}, {2, "Points/C", {10, 0, 10}},
                          {3, "Points/C", {0, 0, 10}}, {0, "Points/A", {0, 0, 10}},
                          {1, "Points/B", {10, 0, 0}}, {2, "Points/C", {10, 0, 10}}};
  std::size_t row = 0;
  int last = loop.indexWaypoint;
  Vec3 before = flyer.transform().position();
  // Each frame turns it speedRotation × frame of the way still left to the
  // goal's heading, 4 / 64 here; read where a turn is wide enough to measure.
  int turnsRead = 0;
  for (int f = 0; f < 64 * 30 && row < std::size(expected); ++f) {
    // Taken before the step, so on an advance it is the place that set the advance off.
    before = flyer.transform().position();
    const Quat facing = flyer.transform().rotation();
    const Quat heading = Quat::lookRotation(loop.Goal->transform().position() - before, Vec3::up());
    s.frames(1, kFrame);
    if (loop.indexWaypoint == last) {
      const float left = angleBetween(facing, heading);
      if (left > 5) {
        // For example, with 80 left to turn, one frame turns it by 5, and 5 / 80 = 4 / 64.
        EXPECT_NEAR(angleBetween(facing, flyer.transform().rotation()) / left, 4 * kFrame, 1e-3)
            << "frame " << f;
        ++turnsRead;
      }
      continue;
    }
    last = loop.indexWaypoint;
    const Row& r = expected[row++];
    EXPECT_EQ(loop.indexWaypoint, r.index) << row;
    EXPECT_EQ(pathOf(loop.Goal), r.goal) << row;
    EXPECT_EQ(before, r.at) << row;
  }
  EXPECT_EQ(row, std::size(expected));
  // Guards against a pass in which hardly any turn was measured.
  EXPECT_GT(turnsRead, 20);
  // Most of the way along an edge it has turned to fly along it.
  while (distance(flyer.transform().position(), {10, 0, 8}) > 0.2f) s.frames(1, kFrame);
  // A dot product above 0.99 means within about 8 degrees of the edge from A to B, which runs
  // along +z.
  EXPECT_GT(dot(flyer.transform().forward(), {0, 0, 1}), 0.99f);
  // One waypoint, radius 1: there, and staying.
  EXPECT_EQ(pathOf(lone.Goal), "Points/B");
  EXPECT_EQ(s.at("Lone").transform().position(), s.at("Points/B").transform().position());
}

TEST(LockPassenger, AnyBodyInTheVolumeSwitchesToTheRideCamera) {
  Stage s("flyer");
  struct Row {
    const char* who;
    Vec3 to;
    bool ride;
  };
  // The rows share one stage and run in order: each body leaves the volume again before the next
  // one enters, so every row starts from the opposite camera.
  const Row rows[] = {
      {"Player", {50, 0, 0}, true},
      {"Player", {50, 10, 0}, false},
      {"Deer", {50, 0.5f, 0}, true},
      {"Deer", {50, -10, 0}, false},
  };
  for (const Row& r : rows) {
    s.at(r.who).transform().setPosition(r.to);
    s.frames(2);
    EXPECT_EQ(s.at("RideCam").activeSelf(), r.ride) << r.who;
    EXPECT_EQ(s.at("PlayerCam").activeSelf(), !r.ride) << r.who;
  }
}

}  // namespace
}  // namespace prowl::stage_test
