// A body that makes the colliders on its object move under physics.
//
// Dynamic: simulated under forces and gravity; after each step the world
// writes the body's pose to the object's transform. The first collider on the
// object is the body's shape; further colliders on that object follow it
// as kinematic ones (they add no mass).
// Kinematic: moved by code (or navigation) through the transform; it pushes
// dynamic bodies and reports contacts and triggers with everything,
// kinematic and static colliders included (the still ground only while
// `groundContacts` is on).
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

namespace physics_detail {
struct Body;
}

class RigidBody final : public Component {
 public:
  float mass = 1;  // kilograms; dynamic only
  bool kinematic = false;
  bool useGravity = true;
  float linearDamping = 0;
  float angularDamping = 0.05f;
  // Keeps a dynamic body from tipping over (it may still turn about y).
  bool lockTilt = false;
  // A kinematic body that walks on the ground need not be tested against it
  // every step when nothing reads those contacts: off, its solid colliders
  // never pair with still heightfields and meshes (its triggers, and pairs
  // with anything else, stay as they are).
  bool groundContacts = true;

  // A force in newtons acting through the next step (a = F / m). Forces
  // added before a step add up; call every step for a continuous push.
  void addForce(Vec3 force);
  [[nodiscard]] Vec3 pendingForce() const { return force_; }
  // Linear velocity in m/s. A kinematic body's is what its moves amount to.
  [[nodiscard]] Vec3 velocity() const;
  // Dynamic bodies only; a kinematic body is moved through its transform.
  void setVelocity(Vec3 v);
  [[nodiscard]] bool sleeping() const;
  void wakeUp();

  // Fields may also be written directly; the world reads them every step.
  void setKinematic(bool on) { kinematic = on; }
  void setUseGravity(bool on) { useGravity = on; }

  static void describe(ClassBuilder<RigidBody>& c);

 private:
  friend class PhysicsWorld;
  Vec3 force_;
  Vec3 velocity_;  // until the world has built the body, or while it is off
  bool velocitySet_ = false;
  physics_detail::Body* body_ = nullptr;  // the simulated body of the object's first collider
};

}  // namespace prowl
