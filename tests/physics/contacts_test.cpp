// Contact begin between a paw on the player and an animal's capsule, both
// moved by code as kinematic bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "physics/physics_rig.h"

namespace prowl::physics_test {
namespace {

struct PawScene {
  PhysicsRig rig;
  SceneObject* player = nullptr;
  SceneObject* paw = nullptr;
  SceneObject* animal = nullptr;
  Recorder* playerRec = nullptr;
  Recorder* pawRec = nullptr;
  Recorder* animalRec = nullptr;
  Recorder* animalSecondRec = nullptr;

  PawScene() {
    player = &rig.at("Player", {-4, 1, 0});
    player->add<RigidBody>().kinematic = true;
    player->add<CapsuleCollider>().radius = 0.6f;
    playerRec = &player->add<Recorder>();
    paw = &rig.at("LeftPaw", {-3, 1, 0}, player);
    paw->setTag("leftPaw");
    paw->add<RigidBody>().kinematic = true;
    paw->add<SphereCollider>().radius = 0.3f;
    pawRec = &paw->add<Recorder>();
    animal = &rig.at("Deer", {0, 1, 0});
    animal->add<RigidBody>().kinematic = true;
    animal->add<CapsuleCollider>().radius = 0.5f;
    animal->add<BrokenHandler>();  // throws before the recorders' turn
    animalRec = &animal->add<Recorder>();
    animalSecondRec = &animal->add<Recorder>();
    animalSecondRec->setEnabled(false);
    rig.go();
  }
  void placePaw(float x) { paw->transform().setPosition({x, 1, 0}); }
};

TEST(Contacts, BeginOncePerTouchToEveryComponentOfBothObjects) {
  PawScene s;
  s.rig.steps(2);
  EXPECT_EQ(s.pawRec->begins, 0) << "the paw touches its own player, which must not count";
  EXPECT_EQ(s.playerRec->begins, 0);

  s.placePaw(-0.6f);  // overlaps the deer's capsule
  s.rig.steps(4);     // held against it: still one touch
  s.placePaw(-3);
  s.rig.steps(2);
  s.placePaw(-0.7f);  // second touch
  s.rig.steps(3);

  EXPECT_EQ(s.pawRec->begins, 2);
  EXPECT_EQ(s.animalRec->begins, 2);
  EXPECT_EQ(s.animalSecondRec->begins, 2) << "disabled components still get contact calls";
  EXPECT_EQ(s.playerRec->begins, 0) << "the paw's contact belongs to the paw's object";
  EXPECT_EQ(s.pawRec->lastContact.other, s.animal);
  EXPECT_EQ(s.animalRec->lastContact.other, s.paw);
  ASSERT_NE(s.animalRec->lastContact.otherCollider, nullptr);
  EXPECT_EQ(&s.animalRec->lastContact.otherCollider->object(), s.paw);
  EXPECT_EQ(s.animalRec->lastContact.otherCollider->object().tag(), "leftPaw");
  // Each side's normal points from the other body towards itself.
  const Vec3 pawToDeer = s.animal->transform().position() - s.paw->transform().position();
  EXPECT_GT(dot(s.animalRec->lastContact.normal, pawToDeer), 0);
  EXPECT_LT(dot(s.pawRec->lastContact.normal, pawToDeer), 0);
  // The broken handler failed on its own, once per touch.
  EXPECT_EQ(rig::countLines(LogLevel::Error, "onContactBegin"), 2u);
}

TEST(Contacts, PawOnSwitchedOffAnimalStartsNoContact) {
  PawScene s;
  s.rig.steps(1);
  s.animal->setActive(false);
  s.placePaw(-0.6f);
  s.rig.steps(2);
  EXPECT_EQ(s.pawRec->begins, 0);
  s.animal->setActive(true);
  s.rig.steps(2);
  EXPECT_EQ(s.pawRec->begins, 1);
  EXPECT_EQ(s.animalRec->begins, 1);
}

// A kinematic walker on flat ground, a still sphere touching it (a paw on
// no body of its own) and a trigger box around it.
struct Walker {
  PhysicsRig rig;
  SceneObject* walker = nullptr;
  RigidBody* body = nullptr;
  CapsuleCollider* capsule = nullptr;
  Recorder* rec = nullptr;

  explicit Walker(bool groundContacts) {
    SceneObject& ground = rig.at("Ground", {-8, 0, -8});
    ground.add<TerrainCollider>().size = 16;
    SceneObject& paw = rig.at("Paw", {0.8f, 1, 0});
    paw.add<SphereCollider>().radius = 0.5f;
    SceneObject& volume = rig.at("Point1", {0, 1, 0});
    auto& box = volume.add<BoxCollider>();
    box.size = {4, 4, 4};
    box.trigger = true;
    walker = &rig.at("Zebra", {0, 0, 0});
    body = &walker->add<RigidBody>();
    body->kinematic = true;
    body->groundContacts = groundContacts;
    capsule = &walker->add<CapsuleCollider>();
    capsule->radius = 0.4f;
    capsule->height = 2;
    capsule->center = {0, 0.95f, 0};  // its feet 5 cm into the ground
    rec = &walker->add<Recorder>();
    rig.go();
  }
  [[nodiscard]] int count(const std::string& line) const {
    return static_cast<int>(std::count(rec->others.begin(), rec->others.end(), line));
  }
};

TEST(Contacts, WalkerWithoutGroundContactsStillMeetsEverythingElse) {
  struct Row {
    bool groundContacts;
    int groundBegins;
  };
  for (const Row row : {Row{true, 1}, Row{false, 0}}) {
    SCOPED_TRACE(row.groundContacts ? "ground contacts on" : "ground contacts off");
    Walker w(row.groundContacts);
    w.rig.steps(3);
    EXPECT_EQ(w.count("begin Ground"), row.groundBegins);
    EXPECT_EQ(w.count("begin Paw"), 1) << "a still collider that is not ground still touches it";
    EXPECT_EQ(w.count("enter Point1"), 1);
    EXPECT_EQ(w.count("stay Point1"), 3) << "a trigger volume still has it every step";
  }
}

TEST(Contacts, GroundContactsFollowTheSwitchAndTheTrigger) {
  Walker w(false);
  w.rig.steps(2);
  EXPECT_EQ(w.count("begin Ground"), 0);
  w.body->groundContacts = true;
  w.rig.steps(2);
  EXPECT_EQ(w.count("begin Ground"), 1) << "switched on, the ground's contact begins";
  w.body->groundContacts = false;
  w.rig.steps(1);
  w.capsule->setTrigger(true);  // a carcass: its volume a trigger, the ground's stays heard again
  w.rig.steps(2);
  EXPECT_GE(w.count("stay Ground"), 1);
  EXPECT_EQ(w.count("begin Ground"), 1);
}

}  // namespace
}  // namespace prowl::physics_test
