// Small scenes for the physics tests: an engine rig with a physics world, and
// a component that counts the contact and trigger calls it gets.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/engine_rig.h"
#include "platform/physics/physics_world.h"

namespace prowl::physics_test {

class Recorder : public Component {
 public:
  int begins = 0, enters = 0, stays = 0, exits = 0;
  Contact lastContact;
  std::vector<std::string> others;  // "<event> <other object>", in order
  std::function<void(Recorder&, Collider&)> whenEntered;

  void onContactBegin(const Contact& c) override {
    ++begins;
    lastContact = c;
    others.push_back("begin " + c.other->name());
  }
  void onTriggerEnter(Collider& other) override {
    ++enters;
    others.push_back("enter " + other.object().name());
    if (whenEntered) whenEntered(*this, other);
  }
  void onTriggerStay(Collider& other) override {
    ++stays;
    others.push_back("stay " + other.object().name());
  }
  void onTriggerExit(Collider& other) override {
    ++exits;
    others.push_back("exit " + other.object().name());
  }
};

// Uses an unset reference in its contact handler.
class BrokenHandler : public Component {
 public:
  Ref<SceneObject> target;
  void onContactBegin(const Contact&) override { target->setActive(false); }
  static void describe(ClassBuilder<BrokenHandler>& c) { c.field("target", &BrokenHandler::target); }
};

struct PhysicsRig : rig::Rig {
  explicit PhysicsRig(ProjectSettings project = {}) : rig::Rig(std::move(project)) {
    registerPhysicsClasses();
    ClassRegistry::add<Recorder>("PhysicsRecorder");
    ClassRegistry::add<BrokenHandler>("PhysicsBrokenHandler");
    engine.addSystem(world);
  }
  ~PhysicsRig() { engine.removeSystem(world); }

  PhysicsWorld world{engine};

  SceneObject& at(std::string name, Vec3 position, SceneObject* parent = nullptr) {
    SceneObject& o = object(std::move(name), parent);
    o.transform().setPosition(position);
    return o;
  }
  // One frame that holds exactly one fixed step.
  void steps(int n) { frames(n, rig::kStepFrame); }
};

}  // namespace prowl::physics_test
