// Contact begin between a paw on the player and an animal's capsule, both
// moved by code as kinematic bodies.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace prowl::physics_test
