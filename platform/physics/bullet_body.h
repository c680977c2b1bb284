// Inside the physics module: what the world keeps per collider in Bullet.
#pragma once

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace prowl {
class Collider;
class RigidBody;
class SceneObject;
}  // namespace prowl

namespace prowl::physics_detail {

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// A built shape and the data Bullet reads through it, which must live as
// long as the shape does.
struct Shape {
  std::unique_ptr<btCollisionShape> shape;
  // Where the Bullet shape's own origin sits in the collider's frame (scaled
  // collider units, before the center offset): Bullet centres heightfields
  // on their bounds, ours have their corner at the origin.
  btVector3 origin{0, 0, 0};
  bool concave = false;  // meshes and terrain cannot be dynamic
  std::vector<float> heights;
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
};

enum class Motion { Static, Kinematic, Dynamic };

// One collider as Bullet sees it.
struct Body {
  Collider* collider = nullptr;
  SceneObject* object = nullptr;
  HandleId id;
  RigidBody* rigid = nullptr;  // the body moving this collider, when it is the body's shape
  Motion motion = Motion::Static;
  std::unique_ptr<Shape> shape;
  std::unique_ptr<btCollisionObject> bt;  // a btRigidBody unless static
  btTransform offset;  // collider frame relative to the object: center and shape origin, scaled
  Vec3 scale = Vec3::one();
  std::uint64_t version = ~std::uint64_t{0};  // transform version last pushed or written back
  bool inWorld = false;
  bool trigger = false;  // as applied to Bullet
  bool gravity = true;
  bool lockTilt = false;
  bool groundContacts = true;  // as applied to Bullet's pairing
  float mass = 0;
  bool changed = false;  // waiting in the world's list for the next apply pass
  bool rebuild = true;   // shape or motion must be made again
  int wakeSteps = 0;     // a static collider counts as awake for this many more steps
  std::uint32_t layer = 0;
};

}  // namespace prowl::physics_detail
