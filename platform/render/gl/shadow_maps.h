// The shadow map of the sun: a depth texture seen along the light, drawn
// before the frame. The still casters (trees, rocks) are kept in a layer of
// their own, drawn again only when the light, the map's (snapped) place or
// one of them moves; each frame starts the map from a copy of that layer
// and adds what moves.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "platform/render/gl/frame_math.h"
#include "platform/render/gl/gl.h"
#include "platform/render/gl/scene_draw_list.h"
#include "platform/render/gl/scene_programs.h"

namespace prowl::gl {

class ShadowMaps {
 public:
  ShadowMaps() = default;
  ShadowMaps(const ShadowMaps&) = delete;
  ShadowMaps& operator=(const ShadowMaps&) = delete;
  ~ShadowMaps() { release(); }

  // Notes which entries are still casters after the draw list was rebuilt.
  void track(const std::vector<DrawEntry>& entries);
  // Makes (or keeps) maps of `size`² texels, smooth or not; 0 frees them.
  // False when there is no map to draw into.
  bool ensure(int size, bool smooth);
  void release();

  // The light's box: its axes `lr`, `lu`, `lf` around `focus`, `half` wide.
  struct LightBox {
    Vec3 focus, lr, lu, lf;
    float half = 0;
  };
  // Draws the map for the light's `viewProj` (the box's projection).
  void draw(const std::vector<DrawEntry>& entries, const ScenePrograms& programs, const Mat4& viewProj,
            const LightBox& box);
  [[nodiscard]] GLuint texture() const { return shadowTex_; }
  // Whether the gl supports a plain texel copy (GL_ARB_copy_image).
  void setCanCopyImages(bool can) { canCopyImages_ = can; }

 private:
  struct StillCaster {
    std::size_t entry;
    bool active = false;
    Vec3 position;
    Quat rotation;
  };
  bool stillCastersUnchanged(const std::vector<DrawEntry>& entries);
  void drawCasters(const std::vector<DrawEntry>& entries, const ScenePrograms& programs, bool still,
                   const LightBox& box);

  GLuint shadowFbo_ = 0, shadowTex_ = 0;
  GLuint staticFbo_ = 0, staticTex_ = 0;
  bool staticValid_ = false;
  bool canCopyImages_ = false;
  Vec3 staticFocus_, staticLight_;
  std::vector<StillCaster> stillCasters_;
  int size_ = 0;
  bool smooth_ = false;
  std::array<float, 16 * std::size_t{kBoneCount}> boneScratch_{};
};

}  // namespace prowl::gl
