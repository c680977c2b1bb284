// What the renderer draws of a scene, made when the scene's structure
// changes: an entry per drawn object (its mesh on the GPU, where that sits in
// the object, how it is blended and shadowed), the soft patches under the
// casters, and the cameras, lights, grounds and sky the frame reads. What an
// object looks like comes from its components and the content's shape rules,
// never from its name. Meshes of objects that stay are kept across rebuilds.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/anim/rig.h"
#include "platform/core/handle.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/render/gl/frame_math.h"
#include "platform/render/gl/gpu_mesh.h"
#include "platform/render/gl/shape_rules.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh/terrain_mesh.h"
#include "platform/render/sky.h"

namespace prowl::gl {

struct DrawEntry {
  Ref<SceneObject> object;
  Ref<Surface> surface;
  const GpuMesh* mesh = nullptr;
  Vec3 offset;  // mesh origin in the object's frame
  bool transparent = false;
  bool castsShadow = true;
  bool background = false;  // under everything (the terrain): drawn after the rest
  bool still = false;       // scenery that stays put (trees, rocks)
  bool blob = false;        // a caster's patch, drawn only in place of a shadow map
  float blobScale = 1;      // the patch mesh's widening
  Ref<Rig> rig;             // a posed body: its parts follow the rig's bones
  // The same body in fewer faces, for when it is small on screen, and its
  // outline, for when it is a few pixels tall.
  const GpuMesh* farMesh = nullptr;
  const GpuMesh* outlineMesh = nullptr;
  Ref<Rig> follows;  // a posed body's patch: it goes where the pose carries the body
};

class SceneDrawList {
 public:
  // Builds the list again when the scene's structure changed since the last
  // build (or the rules did); true when it did.
  bool rebuildIfChanged(Scene& scene);
  // New rules: the next rebuildIfChanged classifies everything again.
  void setShapeRules(ShapeRules rules);

  [[nodiscard]] const std::vector<DrawEntry>& entries() const { return entries_; }
  [[nodiscard]] const std::vector<Ref<Camera>>& cameras() const { return cameras_; }
  [[nodiscard]] const std::vector<Ref<Light>>& lights() const { return lights_; }
  [[nodiscard]] const Material* skyMaterial() const { return skyMaterial_.tryGet(); }

  // A caster's patch goes onto the terrain under the caster's pivot (under
  // its posed body, for a body), in the ground's plane; with no terrain
  // under it, it stays at the caster's feet.
  void layOnGround(const DrawEntry& e, Pose& pose, Vec3& offset) const;

 private:
  struct OwnMesh {
    HandleId object;
    std::unique_ptr<GpuMesh> mesh;
  };

  void collect(SceneObject& o);
  void classify(SceneObject& o);
  const GpuMesh* sharedMesh(std::string_view key, MeshData (*make)(const void*), const void* arg);
  template <class Make>
  const GpuMesh* ownMesh(const SceneObject& o, Make&& make);
  [[nodiscard]] std::vector<TerrainWater> watersOver(const SceneObject& terrain) const;

  std::uint64_t builtStamp_ = 0;
  bool built_ = false;
  ShapeRules shapeRules_;
  std::vector<DrawEntry> entries_;
  // Terrain and props, one mesh per object. A rebuild keeps the meshes of
  // objects that are still there, so a spawned or destroyed object costs only
  // its own mesh.
  std::vector<OwnMesh> ownMeshes_, previousMeshes_;
  std::vector<std::pair<std::string, std::unique_ptr<GpuMesh>>>
      shared_;  // per body look, the patch, the puddle
  std::vector<Ref<Camera>> cameras_;
  std::vector<Ref<TerrainCollider>> grounds_;  // what the shadow patches lie on
  std::vector<Ref<Light>> lights_;
  Ref<Material> skyMaterial_;
};

// The ball around an entry's mesh in the world, with the mesh's origin at
// `at` in the object's frame: its middle and radius.
std::pair<Vec3, float> entryBounds(const DrawEntry& e, const Pose& pose, Vec3 at);

// A body's bone matrices taken into the world by the object's matrix, into
// `out` (16 floats a bone); returns out's data.
const float* worldBones(const Mat4& model, const Rig& rig, BoneMatrices& out);

}  // namespace prowl::gl
