// The soft shadow patches under the casters that stay put, merged into one
// mesh in the world and drawn in one call: a big level has a hundred such
// casters, and a software renderer pays for every draw's set-up. The mesh
// is made again only when one of them is switched on or off or changes its
// alpha; a caster that moves leaves the batch for good and its patch is
// drawn on its own, following it, so a moving caster never rebuilds the
// batch frame after frame. The merged mesh is laid out by patches of ground
// a few dozen metres across, each a run of the indices, so a frame draws only
// the runs in view.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/render/gl/frame_math.h"
#include "platform/render/gl/gpu_mesh.h"
#include "platform/render/gl/scene_draw_list.h"
#include "platform/render/mesh/mesh.h"

namespace prowl::gl {

class PatchBatch {
 public:
  // Takes the patches of every caster but posed bodies (which move) into
  // the batch, after the draw list was rebuilt.
  void track(const std::vector<DrawEntry>& entries);
  // Notes how the members stand now; rebuilds the mesh when that changed.
  void update(const std::vector<DrawEntry>& entries, const SceneDrawList& list);
  // Whether the patch entry `entry` is drawn by the batch.
  [[nodiscard]] bool holds(std::size_t entry) const { return entry < inBatch_.size() && inBatch_[entry]; }
  // Null when there is nothing to draw.
  [[nodiscard]] const GpuMesh* mesh() const { return mesh_.count > 0 ? &mesh_ : nullptr; }
  // A run of the merged mesh's indices: the patches on one patch of ground,
  // and a ball holding them.
  struct Run {
    GLsizei first = 0, count = 0;  // in indices
    Vec3 centre;
    float radius = 0;
  };
  [[nodiscard]] const std::vector<Run>& runs() const { return runs_; }
  // How many members the batch holds (moved ones gone).
  [[nodiscard]] std::size_t size() const { return members_.size(); }

 private:
  struct Member {
    std::size_t entry;
    bool known = false;  // how it stood has been noted
    bool shown = false;
    float alpha = 1;
    Pose pose;
    Vec3 shift;  // where the pose carried a body's patch
  };
  void rebuild(const std::vector<DrawEntry>& entries, const SceneDrawList& list);

  std::vector<Member> members_;
  std::vector<char> inBatch_;  // by entry
  MeshData patch_;             // one patch, in its own frame
  MeshData merged_;
  std::vector<Run> runs_;
  GpuMesh mesh_;
  bool dirty_ = false;
};

// Whether a patch entry's caster shows now, and the alpha it lends its patch.
bool patchShown(const DrawEntry& e, float& alpha);

}  // namespace prowl::gl
