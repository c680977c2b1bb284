#include "platform/render/gl/patch_batch.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/render/mesh/ground_patch.h"

namespace prowl::gl {

namespace {

// The width of the patches of ground the batch is drawn by, in metres: a
// few dozen draws for a big level, most of them out of view at a time.
constexpr float kRunWidth = 32.0f;

// The patch with its corners shared between the triangles that meet there
// (the same place always has the same darkness): a merged mesh of a level's
// patches then costs a fifth of the vertex work of one corner per triangle,
// and no more than the patches in view cost drawn one by one.
MeshData welded(const MeshData& m) {
  MeshData out;
  out.indices.reserve(m.indices.size());
  for (const std::uint32_t i : m.indices) {
    // A linear search, fine for one small patch that is welded once and kept. The first corner
    // found lends its normal.
    std::uint32_t found = 0;
    while (found < out.positions.size() &&
           !(out.positions[found] == m.positions[i] && out.colors[found] == m.colors[i]))
      ++found;
    if (found == out.positions.size()) {
      out.positions.push_back(m.positions[i]);
      out.normals.push_back(m.normals[i]);
      out.colors.push_back(m.colors[i]);
    }
    out.indices.push_back(found);
  }
  return out;
}

}  // namespace

// A caster without a surface or material shows with an alpha of 1.
bool patchShown(const DrawEntry& e, float& alpha) {
  alpha = 1;
  const SceneObject* o = e.object.tryGet();
  if (!o || !o->activeInHierarchy()) return false;
  const Surface* surface = e.surface.tryGet();
  if (surface && !surface->activeAndEnabled()) return false;
  if (const MaterialData* mat = surface ? surface->drawnMaterial(0) : nullptr) alpha = mat->color("_Color").a;
  return true;
}

void PatchBatch::track(const std::vector<DrawEntry>& entries) {
  members_.clear();
  inBatch_.assign(entries.size(), 0);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].blob && !entries[i].rig.isSet()) {
      members_.push_back({i, false, false, 1, {}, {}});
      inBatch_[i] = 1;
    }
  dirty_ = true;
}

void PatchBatch::update(const std::vector<DrawEntry>& entries, const SceneDrawList& list) {
  for (std::size_t k = 0; k < members_.size();) {
    Member& m = members_[k];
    const DrawEntry& e = entries[m.entry];
    float alpha = 1;
    const bool shown = patchShown(e, alpha);
    const SceneObject* o = e.object.tryGet();
    const Pose pose = o ? worldPose(*o) : m.pose;
    const Rig* body = e.follows.tryGet();
    const Vec3 shift = body ? body->bodyShift() : Vec3{};
    // Moved, or carried off by its pose (a pounce): drawn on its own from now on.
    if (m.known && shown && m.shown &&
        !(pose.position == m.pose.position && pose.rotation == m.pose.rotation &&
          pose.scale == m.pose.scale && shift == m.shift)) {
      inBatch_[m.entry] = 0;
      members_[k] = members_.back();
      members_.pop_back();
      dirty_ = true;
      continue;
    }
    if (!m.known || shown != m.shown || alpha != m.alpha) dirty_ = true;
    m.known = true;
    m.shown = shown;
    m.alpha = alpha;
    if (shown) {
      m.pose = pose;
      m.shift = shift;
    }
    ++k;
  }
  if (dirty_) rebuild(entries, list);
}

void PatchBatch::rebuild(const std::vector<DrawEntry>& entries, const SceneDrawList& list) {
  dirty_ = false;
  if (patch_.positions.empty()) patch_ = welded(shadowPatchMesh());
  merged_ = {};
  runs_.clear();
  // The shown members with their places, ordered by the patch of ground
  // they stand on.
  struct Placed {
    Mat4 model;
    float alpha;
    std::pair<int, int> cell;
  };
  std::vector<Placed> placed;
  for (const Member& m : members_) {
    if (!m.shown) continue;
    const DrawEntry& e = entries[m.entry];
    Pose pose = m.pose;
    Vec3 offset = e.offset;
    list.layOnGround(e, pose, offset);
    Mat4 model = modelMatrix(pose, offset);
    for (int row = 0; row < 3; ++row)
      for (const int col : {0, 2}) model.at(row, col) *= e.blobScale;
    const Vec3 at = transformPoint(model, Vec3{});
    placed.push_back(
        {model,
         m.alpha,
         {static_cast<int>(std::floor(at.x / kRunWidth)), static_cast<int>(std::floor(at.z / kRunWidth))}});
  }
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.cell < b.cell; });
  for (std::size_t k = 0; k < placed.size(); ++k) {
    const Placed& p = placed[k];
    const auto base = static_cast<std::uint32_t>(merged_.positions.size());
    if (k == 0 || p.cell != placed[k - 1].cell)
      runs_.push_back({static_cast<GLsizei>(merged_.indices.size()), 0, {}, static_cast<float>(base)});
    for (std::size_t v = 0; v < patch_.positions.size(); ++v) {
      merged_.positions.push_back(transformPoint(p.model, patch_.positions[v]));
      merged_.normals.push_back(Vec3::up());
      Color c = patch_.colors[v];
      c.a *= p.alpha;
      merged_.colors.push_back(c);
    }
    for (const std::uint32_t i : patch_.indices) merged_.indices.push_back(base + i);
  }
  // Each run's ball, from its vertices (its radius held the run's first
  // vertex until here).
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    Run& run = runs_[r];
    run.count = static_cast<GLsizei>(
        (r + 1 < runs_.size() ? static_cast<std::size_t>(runs_[r + 1].first) : merged_.indices.size()) -
        static_cast<std::size_t>(run.first));
    const auto from = static_cast<std::size_t>(run.radius);
    const std::size_t to =
        r + 1 < runs_.size() ? static_cast<std::size_t>(runs_[r + 1].radius) : merged_.positions.size();
    Vec3 lo = merged_.positions[from], hi = lo;
    for (std::size_t v = from; v < to; ++v) {
      const Vec3 q = merged_.positions[v];
      lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
      hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    }
    run.centre = (lo + hi) * 0.5f;
    run.radius = 0;
    for (std::size_t v = from; v < to; ++v)
      run.radius = std::max(run.radius, (merged_.positions[v] - run.centre).length());
  }
  mesh_.upload(merged_);
}

}  // namespace prowl::gl
