// Draws the running scene into the bound framebuffer: the sky, the terrain,
// water, trees and rocks, the animals and the player, lit by the scene's
// first active light and fogged by the render world's fog, through the first
// active camera. What an object looks like is what its components and the
// content say: a Rig names a body's look (drawn posed, one call a body, its
// bone matrices in a uniform array), the content's shape rules
// (shape_rules.h) give tagged or grouped colliders a built-in shape (water,
// trees, rocks, a puddle), and a Surface's material colours its collider's
// shape; the terrain comes from its heightfield. What the scenery changes at
// run time (material colours, emission, texture offsets, depth writes, the
// sky tint, the fog and the light) is read every frame.
//
// Meshes are made when the scene changes (another scene, objects added or
// destroyed) and kept on the GPU; a steady frame allocates nothing. The
// current quality preset picks the render scale, the shadows (none, soft
// patches under the casters, or a shadow map whose still casters are drawn
// only when the light or the map's place moves) and multisampling. Needs a
// current GL 3.3 core context. The parts: the draw list (scene_draw_list.h),
// the programs and their GLSL (scene_programs.h, shaders.h), the shadow map
// (shadow_maps.h), the still casters' patches in one mesh (patch_batch.h),
// meshes and textures on the GPU (gpu_mesh.h, texture_cache.h) and the
// frame's matrices (frame_math.h).
#pragma once

#include <memory>
#include <string>

namespace prowl {

class Engine;

class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Draws one frame of `width` × `height` pixels into the framebuffer bound
  // when called. A shader that fails to build is logged once, and frames then
  // only clear to the sky colour.
  void draw(Engine& engine, int width, int height);

  // What the last frame was drawn with.
  struct FrameInfo {
    int renderWidth = 0, renderHeight = 0;  // after the render scale
    int samples = 0;                        // multisampling, 0 when off
    bool shadows = false;                   // a shadow map or patches
    int objectsDrawn = 0;
    int farBodies = 0;   // of those, bodies drawn in their far version
    long triangles = 0;  // in the frame's own view, not counting the shadow map
  };
  [[nodiscard]] const FrameInfo& lastFrame() const;
  // The shader build error, "" when the renderer works.
  [[nodiscard]] const std::string& error() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace prowl
