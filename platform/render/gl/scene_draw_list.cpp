#include "platform/render/gl/scene_draw_list.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/render/mesh/body_mesh.h"
#include "platform/render/mesh/ground_patch.h"
#include "platform/render/mesh/rough_block.h"
#include "platform/render/mesh/terrain_mesh.h"

namespace prowl::gl {

namespace {

std::uint32_t nameSeed(const SceneObject& o) {
  std::uint32_t h = 2166136261u;
  for (char ch : o.name()) h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
  const Vec3 p = o.transform().position();
  return h ^ static_cast<std::uint32_t>(std::lround(p.x * 7 + p.z * 13));
}

// The water's surface, in the water object's frame. A water volume
// reaches from under the basin to above its banks (so wading and drinking
// register), and its top would float over the land; where a terrain lies
// under it, the water fills the basin to halfway between the lowest and the
// highest ground it covers. Without a terrain, the volume's top.
float waterLevel(const SceneObject& water, const BoxCollider& box) {
  const float top = box.center.y + box.size.y / 2, bottom = box.center.y - box.size.y / 2;
  const TerrainCollider* terrain = nullptr;
  for (const auto& root : water.scene().roots())
    if ((terrain = root->findInChildren<TerrainCollider>())) break;
  if (!terrain) return top;
  const Vec3 origin = water.transform().position();
  float lo = 1e9f, hi = -1e9f;
  constexpr int kProbes = 8;
  for (int i = 0; i <= kProbes; ++i)
    for (int j = 0; j <= kProbes; ++j) {
      const float fx = static_cast<float>(i) / kProbes - 0.5f, fz = static_cast<float>(j) / kProbes - 0.5f;
      const Vec3 p = water.transform().toWorld(box.center + Vec3{box.size.x * fx, 0, box.size.z * fz});
      if (const std::optional<float> h = terrain->heightAt(p)) lo = std::min(lo, *h), hi = std::max(hi, *h);
    }
  if (lo > hi) return top;
  return std::clamp((lo + hi) / 2 - origin.y, bottom, top);
}

// A material with the keyword "_FACETED" draws its box as chipped stone.
bool faceted(const SceneObject& o) {
  const auto* surface = o.find<Surface>();
  const MaterialData* mat = surface ? surface->drawnMaterial(0) : nullptr;
  return mat && mat->isKeywordEnabled("_FACETED");
}

// A material with the keyword "_NOSHADOW" casts no shadow and leaves no
// patch on the ground: a marker floating over the world, not a thing in it.
bool shadowless(const SceneObject& o) {
  const auto* surface = o.find<Surface>();
  const MaterialData* mat = surface ? surface->drawnMaterial(0) : nullptr;
  return mat && mat->isKeywordEnabled("_NOSHADOW");
}

// Scenery drawn by its material, white so the material's colour shows as
// it is: the shape of its collider; without one, the box around its
// children's boxes (a cabin's walls); else a small cube.
MeshData surfaceShape(const SceneObject& o) {
  MeshData m;
  const Color white{1, 1, 1, 1};
  if (const auto* b = o.find<BoxCollider>()) {
    if (faceted(o)) return roughBlock(b->center, b->size, nameSeed(o));
    addBox(m, b->center, b->size, white);
  } else if (const auto* s = o.find<SphereCollider>()) {
    addEllipsoid(m, s->center, Vec3::one() * s->radius, 6, 10, white);
  } else if (const auto* c = o.find<CapsuleCollider>()) {
    Vec3 r = Vec3::one() * c->radius;
    (c->axis == 0 ? r.x : c->axis == 1 ? r.y : r.z) = c->height / 2;
    addEllipsoid(m, c->center, r, 6, 10, white);
  } else {
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const auto& ch : o.children())
      if (const auto* wall = ch->find<BoxCollider>()) {
        const Vec3 mid = ch->transform().localPosition() + wall->center, half = wall->size / 2;
        lo = {std::min(lo.x, mid.x - half.x), std::min(lo.y, mid.y - half.y), std::min(lo.z, mid.z - half.z)};
        hi = {std::max(hi.x, mid.x + half.x), std::max(hi.y, mid.y + half.y), std::max(hi.z, mid.z + half.z)};
      }
    if (lo.x <= hi.x)
      addBox(m, (lo + hi) / 2, hi - lo, white);
    else
      addBox(m, {}, Vec3::one() * 0.4f, white);
  }
  return m;
}

}  // namespace

bool SceneDrawList::rebuildIfChanged(Scene& scene) {
  if (built_ && scene.structureStamp() == builtStamp_) return false;
  built_ = true;
  builtStamp_ = scene.structureStamp();
  entries_.clear();
  previousMeshes_.clear();
  std::swap(previousMeshes_, ownMeshes_);
  cameras_.clear();
  grounds_.clear();
  lights_.clear();
  skyMaterial_ = nullptr;
  for (const auto& root : scene.roots()) collect(*root);
  previousMeshes_.clear();  // meshes of objects that are gone
  return true;
}

void SceneDrawList::setShapeRules(ShapeRules rules) {
  shapeRules_ = std::move(rules);
  built_ = false;
}

const GpuMesh* SceneDrawList::sharedMesh(std::string_view key, MeshData (*make)(const void*),
                                         const void* arg) {
  for (const auto& [name, mesh] : shared_)
    if (name == key) return mesh.get();
  auto mesh = std::make_unique<GpuMesh>();
  mesh->upload(make(arg));
  shared_.emplace_back(std::string(key), std::move(mesh));
  return shared_.back().second.get();
}

template <class Make>
const GpuMesh* SceneDrawList::ownMesh(const SceneObject& o, Make&& make) {
  for (OwnMesh& old : previousMeshes_)
    if (old.object == o.handle() && old.mesh) {
      ownMeshes_.push_back(std::move(old));
      return ownMeshes_.back().mesh.get();
    }
  auto mesh = std::make_unique<GpuMesh>();
  mesh->upload(make());
  ownMeshes_.push_back({o.handle(), std::move(mesh)});
  return ownMeshes_.back().mesh.get();
}

void SceneDrawList::collect(SceneObject& o) {
  if (Camera* c = o.find<Camera>()) cameras_.emplace_back(c);
  if (Light* l = o.find<Light>()) lights_.emplace_back(l);
  if (Sky* s = o.find<Sky>(); s && !skyMaterial_.isSet())
    skyMaterial_ = const_cast<Material*>(s->skyMaterial());
  classify(o);
  for (const auto& ch : o.children()) collect(*ch);
}

void SceneDrawList::classify(SceneObject& o) {
  bool patch = true;  // a soft patch under it in place of a shadow map
  DrawEntry e;
  e.object = &o;
  e.surface = o.find<Surface>();
  const ShapeKind shape = shapeRules_.kindOf(o);
  if (Rig* rig = o.find<Rig>(); rig && rig->bodyLook()) {
    const BodyLook* look = rig->bodyLook();
    e.mesh = sharedMesh(
        look->file, [](const void* l) { return bodyMesh(*static_cast<const BodyLook*>(l)); }, look);
    e.farMesh = sharedMesh(
        look->file + " far",
        [](const void* l) { return bodyMesh(*static_cast<const BodyLook*>(l), BodyDetail::Far); }, look);
    e.outlineMesh = sharedMesh(
        look->file + " outline",
        [](const void* l) { return bodyMesh(*static_cast<const BodyLook*>(l), BodyDetail::Outline); }, look);
    e.offset = rig->offset;
    e.rig = rig;
  } else if (const auto* t = o.find<TerrainCollider>()) {
    grounds_.emplace_back(const_cast<TerrainCollider*>(t));
    TerrainLook look;
    look.waters = watersOver(o);
    e.mesh = ownMesh(o, [&] { return terrainMesh(*t, look); });
    // Gentle hills shadowing themselves cost a full shadow-map fill for
    // almost nothing on screen; the terrain only receives.
    e.castsShadow = false;
    e.background = true;
  } else if (const auto* box = o.find<BoxCollider>(); box && shape == ShapeKind::Water) {
    e.mesh = ownMesh(o, [&] {
      return waterMesh(box->center.x, box->center.z, box->size.x, box->size.z, waterLevel(o, *box));
    });
    e.transparent = true;
  } else if (const auto* cap = o.find<CapsuleCollider>(); cap && shape == ShapeKind::Tree) {
    e.mesh = ownMesh(o, [&] { return treeMesh(cap->radius, cap->height, nameSeed(o)); });
    e.offset = {cap->center.x, cap->center.y - cap->height / 2, cap->center.z};
    e.still = true;
  } else if (const auto* rock = o.find<BoxCollider>(); rock && shape == ShapeKind::Rock) {
    e.mesh = ownMesh(o, [&] { return rockMesh(rock->size, nameSeed(o)); });
    e.offset = rock->center;
    e.still = true;
  } else if (shape == ShapeKind::Puddle) {
    // A spill on the ground.
    e.mesh = sharedMesh(
        "puddle",
        [](const void* c) {
          MeshData m;
          addEllipsoid(m, {0, 0.01f, 0}, {0.6f, 0.03f, 0.45f}, 2, 9, *static_cast<const Color*>(c));
          return m;
        },
        &shapeRules_.puddle);
    e.castsShadow = false;
  } else if (e.surface.isSet()) {
    e.mesh = ownMesh(o, [&] { return surfaceShape(o); });
    // Rock (walls, roofs, ledges) stands in the ground: a patch under a
    // roof would only smudge the floor beneath it.
    patch = !faceted(o);
    if (shadowless(o)) e.castsShadow = false;
  }
  if (!e.mesh) return;
  entries_.push_back(e);
  if (!patch || !e.castsShadow || e.transparent || e.background) return;
  DrawEntry blob;
  blob.object = e.object;
  blob.surface = e.surface;  // a switched-off caster leaves no patch either
  blob.mesh = sharedMesh(
      "blob", [](const void*) { return shadowPatchMesh(); }, nullptr);
  // Just over the ground at the caster's feet, as wide as it is from above.
  blob.offset = e.offset + Vec3{0, 0.05f, 0};
  blob.blobScale = e.mesh->flatRadius * 0.8f;
  blob.transparent = true;
  blob.castsShadow = false;
  blob.blob = true;
  blob.follows = e.rig;
  entries_.push_back(blob);
}

// The waters over a terrain, in the terrain's frame, for its sandy shores.
std::vector<TerrainWater> SceneDrawList::watersOver(const SceneObject& terrain) const {
  std::vector<TerrainWater> out;
  const Transform& frame = terrain.transform();
  const auto visit = [&](const auto& self, const SceneObject& o) -> void {
    if (const auto* box = o.find<BoxCollider>(); box && shapeRules_.kindOf(o) == ShapeKind::Water) {
      const Vec3 a = frame.toLocal(o.transform().toWorld(box->center - box->size / 2));
      const Vec3 b = frame.toLocal(o.transform().toWorld(box->center + box->size / 2));
      const float surface = frame.toLocal(o.transform().toWorld({0, waterLevel(o, *box), 0})).y;
      out.push_back(
          {std::min(a.x, b.x), std::min(a.z, b.z), std::max(a.x, b.x), std::max(a.z, b.z), surface});
    }
    for (const auto& ch : o.children()) self(self, *ch);
  };
  for (const auto& root : terrain.scene().roots()) visit(visit, *root);
  return out;
}

// A caster's patch goes onto the terrain under the caster's pivot, in the
// ground's plane; with no terrain under it, it stays at the caster's feet.
void SceneDrawList::layOnGround(const DrawEntry& e, Pose& pose, Vec3& offset) const {
  // Under the body where its pose carries it, not where its pivot stays.
  if (const Rig* rig = e.follows.tryGet()) {
    const Vec3 shift = rig->bodyShift();
    offset = offset + Vec3{shift.x, 0, shift.z};
  }
  const Vec3 feet = pose.position + pose.rotation.rotate(offset);
  for (const Ref<TerrainCollider>& ref : grounds_)
    if (const TerrainCollider* t = ref.tryGet(); t && t->object().activeInHierarchy())
      if (const std::optional<GroundPatch> g = groundPatch(*t, feet, pose.rotation.rotate(Vec3::forward()))) {
        pose.position = g->point;
        pose.rotation = g->rotation;
        offset = {};
        return;
      }
}

std::pair<Vec3, float> entryBounds(const DrawEntry& e, const Pose& pose, Vec3 at) {
  // A pose may carry the whole body well off its pivot (a pounce).
  if (const Rig* rig = e.rig.tryGet()) at = at + rig->bodyShift();
  const Vec3 s = pose.scale;
  const float scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  const Vec3 offset{at.x * s.x, at.y * s.y, at.z * s.z};
  // A posed body reaches a little past its parts at rest (a paw's lunge).
  const float posed = e.rig.isSet() ? 1.25f : 1.0f;
  return {pose.position + pose.rotation.rotate(offset), e.mesh->radius * scale * e.blobScale * posed};
}

const float* worldBones(const Mat4& model, const Rig& rig, BoneMatrices& out) {
  const auto& bones = rig.boneMatrices();
  for (std::size_t b = 0; b < kBoneCount; ++b) {
    Mat4 bone;
    std::copy_n(bones.begin() + static_cast<std::ptrdiff_t>(b) * 16, 16, bone.m.begin());
    const Mat4 world = model * bone;
    std::copy_n(world.m.begin(), 16, out.begin() + static_cast<std::ptrdiff_t>(b) * 16);
  }
  return out.data();
}

}  // namespace prowl::gl
