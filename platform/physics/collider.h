// Collider components: the shapes the physics world simulates and reports.
//
// A collider on an object without a RigidBody is static: it follows its
// object when code moves it (the world sees the move at its next step) and
// pairs only with colliders that have a body. A RigidBody on the same object
// makes its colliders dynamic or kinematic (see rigid_body.h).
//
// Shape fields (size, radius, vertices, heights, center, layer, material) are
// read when the world first builds the collider; code that changes them later
// calls refresh(). The trigger switch is read every step, so setTrigger (or a
// plain write to `trigger`) is enough.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class PhysicsWorld;
class RigidBody;

namespace physics_detail {
struct Shape;
struct Body;
}  // namespace physics_detail

// World-space triangles in the layout the navigation mesh builder takes:
// xyz triples, and three vertex indices per triangle.
struct TriangleSoup {
  std::vector<float> vertices;
  std::vector<int> indices;

  [[nodiscard]] int vertexCount() const { return static_cast<int>(vertices.size() / 3); }
  [[nodiscard]] int triangleCount() const { return static_cast<int>(indices.size() / 3); }
  int addVertex(Vec3 v);
  void addTriangle(int a, int b, int c);
};

class Collider : public Component {
 public:
  Vec3 center;  // offset of the shape from the object's origin, in the object's axes
  bool trigger = false;
  std::string material;  // a name given to PhysicsWorld::setMaterial; empty or unknown: the default
  int layer = 0;         // 0..31, filtered by PhysicsWorld::setLayerCollision

  ~Collider() override;

  [[nodiscard]] bool isTrigger() const { return trigger; }
  // Takes effect at the world's next step, or after the event batch when
  // called from a contact or trigger handler.
  void setTrigger(bool on);
  // Rebuilds the shape from the fields at the next step.
  virtual void refresh();
  // The body that moves this collider, or null for a static collider.
  [[nodiscard]] RigidBody* attachedBody() const;
  // True while the world simulates this collider.
  [[nodiscard]] bool simulated() const { return body_ != nullptr && simulated_; }

  // Appends the collider's surface in world space, as it is now. Spheres and
  // capsules come out as coarse polyhedra; that is close enough for walkable
  // geometry, which is what this is for.
  virtual void appendWorldTriangles(TriangleSoup& out) const = 0;

  void onEnable() override;
  void onDisable() override;

 protected:
  // The base class's fields, for a concrete class's describe().
  template <class C>
  static void describeCollider(ClassBuilder<C>& c) {
    c.field("center", static_cast<Vec3 C::*>(&Collider::center))
        .field("trigger", static_cast<bool C::*>(&Collider::trigger))
        .field("material", static_cast<std::string C::*>(&Collider::material))
        .field("layer", static_cast<int C::*>(&Collider::layer));
  }
  // Object scale times the shape's extent is what gets simulated; rotations
  // inside the hierarchy are assumed not to shear it.
  [[nodiscard]] Vec3 worldScale() const;

 private:
  friend class PhysicsWorld;
  // The Bullet shape for the given world scale, centred where the world
  // expects it (see physics_detail::Shape::origin).
  [[nodiscard]] virtual std::unique_ptr<physics_detail::Shape> makeShape(Vec3 scale) const = 0;

  PhysicsWorld* world_ = nullptr;
  physics_detail::Body* body_ = nullptr;
  bool simulated_ = false;
};

class BoxCollider final : public Collider {
 public:
  Vec3 size = Vec3::one();  // full edge lengths

  void appendWorldTriangles(TriangleSoup& out) const override;
  static void describe(ClassBuilder<BoxCollider>& c);

 private:
  [[nodiscard]] std::unique_ptr<physics_detail::Shape> makeShape(Vec3 scale) const override;
};

class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;

  void appendWorldTriangles(TriangleSoup& out) const override;
  static void describe(ClassBuilder<SphereCollider>& c);

 private:
  [[nodiscard]] std::unique_ptr<physics_detail::Shape> makeShape(Vec3 scale) const override;
};

class CapsuleCollider final : public Collider {
 public:
  float radius = 0.5f;
  float height = 2;  // end to end, caps included; never less than the diameter
  int axis = 1;      // 0 = x, 1 = y, 2 = z (local)

  void appendWorldTriangles(TriangleSoup& out) const override;
  static void describe(ClassBuilder<CapsuleCollider>& c);

 private:
  [[nodiscard]] std::unique_ptr<physics_detail::Shape> makeShape(Vec3 scale) const override;
};

// A fixed triangle mesh: for static and kinematic colliders only (a dynamic
// body ignores it, with an error).
class MeshCollider final : public Collider {
 public:
  std::vector<float> vertices;  // x, y, z per vertex, local
  std::vector<float> indices;   // three whole numbers per triangle (scene files have no integer lists)

  // For meshes made by code: fills the fields and refreshes.
  void setMesh(const std::vector<Vec3>& points, const std::vector<std::uint32_t>& triangles);

  void appendWorldTriangles(TriangleSoup& out) const override;
  static void describe(ClassBuilder<MeshCollider>& c);

 private:
  [[nodiscard]] std::unique_ptr<physics_detail::Shape> makeShape(Vec3 scale) const override;
  // Local vertices and indices after checking the fields; bad input is logged
  // and yields nothing.
  bool checkedMesh(std::vector<Vec3>& points, std::vector<int>& triangles) const;
};

// A square heightfield whose corner is at the object's origin and which
// extends along +x and +z. Heights come from, in this order: `heights`
// (samples x samples numbers, row by row along +z, each row along +x), the
// text file `heightsFile` (the same numbers, whitespace-separated; relative to
// the content folder), or the generator: "flat", "slope" (slopeX * x +
// slopeZ * z) or "hills" (a seeded sum of waves of `amplitude` and
// `wavelength`). Heights are metres above the object.
class TerrainCollider final : public Collider {
 public:
  // Samples per edge at most: the heights, the physics shape and the
  // navigation triangles all grow with its square.
  static constexpr int kMostSamples = 1025;

  float size = 64;   // edge length in metres
  int samples = 33;  // per edge, at least 2 and at most kMostSamples
  std::vector<float> heights;
  std::string heightsFile;
  std::string generator = "flat";
  float amplitude = 1;
  float wavelength = 32;
  int seed = 0;
  float slopeX = 0;
  float slopeZ = 0;

  // The heights in use (resolved from the fields above, cached until refresh()).
  [[nodiscard]] const std::vector<float>& sampleHeights() const;
  // Samples per edge as built: `samples` held within its bounds.
  [[nodiscard]] int samplesUsed() const { return std::clamp(samples, 2, kMostSamples); }
  // World height of the surface above or below a world point, or nothing off
  // the terrain. Assumes the terrain is not rotated.
  [[nodiscard]] std::optional<float> heightAt(Vec3 world) const;

  void refresh() override;
  void appendWorldTriangles(TriangleSoup& out) const override;
  static void describe(ClassBuilder<TerrainCollider>& c);

 private:
  [[nodiscard]] std::unique_ptr<physics_detail::Shape> makeShape(Vec3 scale) const override;
  void resolveHeights() const;
  mutable std::vector<float> resolved_;
  mutable bool resolvedValid_ = false;
};

// Options for the navigation mesh builder and anything else that wants the
// level's fixed geometry.
struct StaticGeometryFilter {
  // Also take colliders on objects that carry a kinematic body.
  bool includeKinematic = false;
  // Leave out objects with this component class name (and their children),
  // e.g. the navigation agents' own capsules.
  std::vector<std::string> skipClasses;
};

// World-space triangles of every static, solid, active and enabled collider
// in the scene (terrain included). Works without a physics world.
void collectStaticGeometry(const Scene& scene, TriangleSoup& out, const StaticGeometryFilter& filter = {});

}  // namespace prowl
