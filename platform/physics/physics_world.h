// The physics world: Bullet behind the engine's objects.
//
// Each step (engine phase 3, after the components' onStep calls) the world
//   1. applies pending changes: new, switched or destroyed colliders and
//      bodies, trigger switches, refreshed shapes;
//   2. pushes transforms that code moved since the last step into Bullet;
//   3. steps Bullet exactly once by the step length;
//   4. writes dynamic bodies' poses back to their objects;
//   5. delivers this step's events, each kind in pair order (by the two
//      colliders' handle ids): contact begin, trigger enter, trigger stay,
//      trigger exit. Every component of both objects gets the call (enabled
//      or not, on active objects only), each about the other collider.
//
// A pair is a trigger pair when either collider is a trigger. Trigger stay
// comes every step the pair overlaps, the step of its enter included; exit
// comes when the overlap ends for any reason: moved apart, a collider or its
// object switched off or destroyed, or the trigger turned solid (the pair then
// starts again as a contact). Pairs whose colliders share an object, or whose
// objects are parent and descendant, are ignored, as are pairs of two static
// colliders. Changes that handlers make (switching objects off, trigger
// switches, refreshes) take effect after the event batch; their exits are
// sent in a batch of their own right after.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/engine_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

namespace prowl {

class Engine;

struct PhysicsMaterial {
  float friction = 0.6f;
  float restitution = 0;
};

struct PhysicsHit {
  Collider* collider = nullptr;
  Vec3 point;
  Vec3 normal;  // of the surface that was hit, pointing back towards the query
  float distance = 0;
  [[nodiscard]] SceneObject& object() const { return collider->object(); }
};

struct QueryFilter {
  std::uint32_t layers = ~0u;  // bit n: layer n
  bool hitTriggers = false;
  // Only colliders without a body: the still scenery a walker must go round.
  bool stillOnly = false;
  // Heightfields are the ground under a walker rather than something in its way.
  bool hitHeightfields = true;
  // An object whose colliders, and its descendants', the query passes through
  // (the walker's own paws and body).
  const SceneObject* ignore = nullptr;
};

class PhysicsWorld final : public EngineSystem {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void setGravity(Vec3 g);
  [[nodiscard]] Vec3 gravity() const;
  // Colliders whose `material` names this use it; set before they are built.
  void setMaterial(const std::string& name, PhysicsMaterial m);
  [[nodiscard]] PhysicsMaterial material(const std::string& name) const;
  // Whether colliders on layers a and b can pair (default: all pairs can).
  // Applies to pairs that come into reach after the call.
  void setLayerCollision(int a, int b, bool collide);

  // Casts against the world as of its last step. A query that starts inside a
  // collider does not hit that collider. A sphere cast with only one terrain
  // in reach is answered from the terrain's own triangles, which is what
  // makes a walker's ground probe every step cheap.
  [[nodiscard]] std::optional<PhysicsHit> raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                  const QueryFilter& filter = {}) const;
  [[nodiscard]] std::optional<PhysicsHit> sphereCast(Vec3 origin, Vec3 direction, float radius,
                                                     float maxDistance, const QueryFilter& filter = {}) const;
  // An upright capsule (its axis along world y) swept from `centre`; `height`
  // is end to end, at least twice the radius.
  [[nodiscard]] std::optional<PhysicsHit> capsuleCast(Vec3 centre, float radius, float height, Vec3 direction,
                                                      float maxDistance,
                                                      const QueryFilter& filter = {}) const;

  // Colliders in the Bullet world now, and steps taken.
  [[nodiscard]] std::size_t simulatedCount() const;
  [[nodiscard]] std::uint64_t stepCount() const;

  // EngineSystem.
  void sceneActivated(Scene& scene) override;
  void sceneDeactivating(Scene& scene) override;
  void componentCreated(Component& c) override;
  void componentDestroyed(Component& c) override;
  void step(double dt) override;

  // Called by colliders and bodies; not for game code.
  void markChanged(Collider& c);
  void forget(Collider& c);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Registers the collider and body classes with the class registry.
void registerPhysicsClasses();

}  // namespace prowl
