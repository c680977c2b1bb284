// Trigger enter/stay/exit and contact begin through whole engine frames, on a
// two-object scene: a kinematic ball that code moves, and a box volume.
#include <gtest/gtest.h>

#include <ostream>

#include "physics/physics_rig.h"

namespace prowl::physics_test {
namespace {

constexpr Vec3 kInside{0, 0, 0};
constexpr Vec3 kOutside{-5, 0, 0};

struct Counts {
  int begins, enters, stays, exits;
};

struct Scene2 {
  PhysicsRig rig;
  SceneObject* volume = nullptr;
  SceneObject* ball = nullptr;
  BoxCollider* box = nullptr;
  SphereCollider* sphere = nullptr;
  Recorder* volumeRec = nullptr;
  Recorder* ballRec = nullptr;

  explicit Scene2(bool volumeIsTrigger) {
    volume = &rig.at("Volume", kInside);
    box = &volume->add<BoxCollider>();
    box->size = {2, 2, 2};
    box->trigger = volumeIsTrigger;
    volumeRec = &volume->add<Recorder>();
    volumeRec->setEnabled(false);  // calls still come to disabled components
    ball = &rig.at("Ball", kOutside);
    ball->add<RigidBody>().kinematic = true;
    sphere = &ball->add<SphereCollider>();
    ballRec = &ball->add<Recorder>();
    rig.go();
  }
};

void expectCounts(const Recorder& r, Counts want, const char* who) {
  EXPECT_EQ(r.begins, want.begins) << who << " begins";
  EXPECT_EQ(r.enters, want.enters) << who << " enters";
  EXPECT_EQ(r.stays, want.stays) << who << " stays";
  EXPECT_EQ(r.exits, want.exits) << who << " exits";
}

struct Row {
  const char* name;
  bool trigger;  // the volume starts as a trigger
  int steps;
  // Runs before step `i` (0-based); steps are whole frames.
  std::function<void(Scene2&, int i)> act;
  Counts volume, ball;
};

// Names the row in failure messages.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class TriggerEvents : public ::testing::TestWithParam<Row> {};

TEST_P(TriggerEvents, CountsMatch) {
  const Row& row = GetParam();
  Scene2 s(row.trigger);
  for (int i = 0; i < row.steps; ++i) {
    row.act(s, i);
    s.rig.steps(1);
  }
  expectCounts(*s.volumeRec, row.volume, "volume");
  if (row.ball.begins >= 0) expectCounts(*s.ballRec, row.ball, "ball");
  EXPECT_FALSE(rig::countLines(LogLevel::Error, "") > 0) << "unexpected error lines";
}

void moveBall(Scene2& s, Vec3 p) { s.ball->transform().setPosition(p); }

constexpr Counts kNotChecked{-1, 0, 0, 0};

const Row kRows[] = {
    {"MoveInStayThreeStepsMoveOut",
     true,
     6,
     [](Scene2& s, int i) {
       if (i == 1) moveBall(s, kInside);
       if (i == 5) moveBall(s, kOutside);
     },
     {0, 1, 4, 1},
     {0, 1, 4, 1}},
    {"ObjectSwitchedOffInside",
     true,
     6,
     [](Scene2& s, int i) {
       if (i == 1) moveBall(s, kInside);
       if (i == 3) s.ball->setActive(false);
     },
     // the ball's object is off, so only the volume hears the exit
     {0, 1, 2, 1},
     {0, 1, 2, 0}},
    {"ColliderSwitchedOffInside",
     true,
     6,
     [](Scene2& s, int i) {
       if (i == 1) moveBall(s, kInside);
       if (i == 3) s.sphere->setEnabled(false);
     },
     {0, 1, 2, 1},
     {0, 1, 2, 1}},
    {"SwitchedBackOnInsideEntersAgain",
     true,
     6,
     [](Scene2& s, int i) {
       if (i == 1) moveBall(s, kInside);
       if (i == 3) s.ball->setActive(false);
       if (i == 4) s.ball->setActive(true);
     },
     {0, 2, 4, 1},
     kNotChecked},
    {"DestroyedInside",
     true,
     6,
     [](Scene2& s, int i) {
       if (i == 1) moveBall(s, kInside);
       if (i == 2) s.rig.engine.destroy(*s.ball);  // goes at the end of this frame
     },
     {0, 1, 2, 1},
     kNotChecked},
    {"TriggerTurnsSolidInside",
     true,
     6,
     [](Scene2& s, int i) {
       if (i == 1) moveBall(s, kInside);
       if (i == 3) s.box->setTrigger(false);
     },
     {1, 1, 2, 1},
     {1, 1, 2, 1}},
    {"PlainWriteToTheSwitchCounts",
     true,
     6,
     [](Scene2& s, int i) {
       if (i == 1) moveBall(s, kInside);
       if (i == 3) s.box->trigger = false;
     },
     {1, 1, 2, 1},
     {1, 1, 2, 1}},
    {"SolidTurnsTriggerInside",
     false,
     6,
     [](Scene2& s, int i) {
       if (i == 1) moveBall(s, kInside);
       if (i == 3) s.sphere->setTrigger(true);  // the animal died
     },
     {1, 1, 3, 0},
     {1, 1, 3, 0}},
    {"SwitchedOffByEnterHandler",
     true,
     3,
     [](Scene2& s, int i) {
       if (i == 0)
         s.volumeRec->whenEntered = [](Recorder&, Collider& other) { other.object().setActive(false); };
       if (i == 1) moveBall(s, kInside);
     },
     // the volume's stay still comes from the batch and the exit follows it;
     // whether the ball heard its enter first depends on the pair order
     {0, 1, 1, 1},
     kNotChecked},
    {"LayersThatDoNotPairReportNothing",
     true,
     4,
     [](Scene2& s, int i) {
       if (i == 0) {
         s.rig.world.setLayerCollision(3, 4, false);
         s.box->layer = 3;
         s.box->refresh();
         s.sphere->layer = 4;
         s.sphere->refresh();
       }
       if (i == 1) moveBall(s, kInside);
     },
     {0, 0, 0, 0},
     {0, 0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Physics, TriggerEvents, ::testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.name); });

// A dynamic box that comes to rest on a floor inside a trigger falls asleep;
// the pairs it had must neither drop nor start again while it sleeps.
TEST(TriggerEventsSleep, SleepingBodyKeepsItsPairs) {
  PhysicsRig rig;
  SceneObject& floor = rig.at("Floor", {0, -0.5f, 0});
  floor.add<BoxCollider>().size = {20, 1, 20};
  Recorder& floorRec = floor.add<Recorder>();
  SceneObject& zone = rig.at("Zone", {0, 1, 0});
  BoxCollider& zoneBox = zone.add<BoxCollider>();
  zoneBox.size = {6, 2, 6};
  zoneBox.trigger = true;
  Recorder& zoneRec = zone.add<Recorder>();
  SceneObject& crate = rig.at("Crate", {0, 0.6f, 0});
  RigidBody& body = crate.add<RigidBody>();
  crate.add<BoxCollider>();
  rig.go();

  int firstSleep = -1;
  for (int i = 0; i < 400 && firstSleep < 0; ++i) {
    rig.steps(1);
    if (body.sleeping()) firstSleep = i;
  }
  ASSERT_GE(firstSleep, 0) << "the crate never fell asleep";
  const int staysAtSleep = zoneRec.stays;
  rig.steps(50);
  EXPECT_TRUE(body.sleeping());
  EXPECT_EQ(floorRec.begins, 1);
  EXPECT_EQ(zoneRec.enters, 1);
  EXPECT_EQ(zoneRec.exits, 0);
  EXPECT_EQ(zoneRec.stays, staysAtSleep + 50);
}

}  // namespace
}  // namespace prowl::physics_test
