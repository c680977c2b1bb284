/*
 * Answers velocity and sleep queries from the Bullet body while it is in the world, and stores
 * forces and set velocities in members instead of applying them at once.
 */
#include "platform/physics/rigid_body.h"

#include "platform/physics/bullet_body.h"

namespace prowl {

using physics_detail::fromBt;
using physics_detail::Motion;

namespace {
// Null before the body is built, while it is out of the world, or when its Bullet object is not a
// rigid body.
btRigidBody* simulated(physics_detail::Body* b) {
  return b && b->inWorld && b->bt ? btRigidBody::upcast(b->bt.get()) : nullptr;
}
}  // namespace

void RigidBody::describe(ClassBuilder<RigidBody>& c) {
  c.field("mass", &RigidBody::mass)
      .field("kinematic", &RigidBody::kinematic)
      .field("useGravity", &RigidBody::useGravity)
      .field("linearDamping", &RigidBody::linearDamping)
      .field("angularDamping", &RigidBody::angularDamping)
      .field("lockTilt", &RigidBody::lockTilt)
      .field("groundContacts", &RigidBody::groundContacts);
}

void RigidBody::addForce(Vec3 force) { force_ += force; }

Vec3 RigidBody::velocity() const {
  // Checked first, so a read straight after setVelocity() gives the new value, not Bullet's older
  // one.
  if (velocitySet_) return velocity_;
  if (btRigidBody* b = simulated(body_)) return fromBt(b->getLinearVelocity());
  return velocity_;
}

void RigidBody::setVelocity(Vec3 v) {
  velocity_ = v;
  velocitySet_ = true;
}

bool RigidBody::sleeping() const {
  btRigidBody* b = simulated(body_);
  return b && !b->isActive();
}

void RigidBody::wakeUp() {
  // Without a simulated body the call is dropped, not remembered.
  if (btRigidBody* b = simulated(body_)) b->activate();
}

}  // namespace prowl
