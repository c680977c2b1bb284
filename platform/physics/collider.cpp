/*
 * Turns collider fields into two outputs: Bullet shapes for the physics world and world-space
 * triangles for the navigation mesh. The world asks a collider for its shape through makeShape
 * with a world scale already worked out, while collectStaticGeometry walks a scene and has each
 * fitting collider append to one shared TriangleSoup. Both paths start from the same fields and
 * size helpers, so agents walk on about the same surface that bodies collide with. Edits reach the
 * world as a mark (markChanged, plus a rebuild flag when the shape itself must change) rather than
 * at once. Terrain heights are resolved once into a cache that both outputs and heightAt share.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/physics/bullet_body.h"
#include "platform/physics/heights_file.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace prowl {

using physics_detail::Shape;
using physics_detail::toBt;

namespace {

float maxAbs(Vec3 s) { return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}); }
Vec3 absVec(Vec3 s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

// Adds a triangle whose front (counter-clockwise seen from outside, the side
// Recast calls up for floors) faces away from `inside`.
void addFacing(TriangleSoup& out, int a, int b, int c, Vec3 inside) {
  // Vertices are read back from the soup, so all three must have been added before this is called.
  auto at = [&](int i) {
    const std::size_t k = 3 * static_cast<std::size_t>(i);
    return Vec3{out.vertices[k], out.vertices[k + 1], out.vertices[k + 2]};
  };
  Vec3 n = cross(at(b) - at(a), at(c) - at(a));
  // The cross product points out of the counter-clockwise side. A negative dot product means that
  // side looks towards `inside`, and swapping two corners turns the triangle over. Callers can
  // therefore list corners in either direction.
  if (dot(n, at(a) - inside) < 0) std::swap(b, c);
  out.addTriangle(a, b, c);
}

// A latitude-longitude mesh of a sphere (halfGap = 0) or a capsule (the two
// hemispheres pushed apart along `axisDir` by halfGap each way).
void addRoundShape(TriangleSoup& out, Vec3 worldCenter, Quat rotation, int axis, float radius,
                   float halfGap) {
  constexpr int kRings = 4;   // per hemisphere
  constexpr int kSlices = 8;  // around the axis
  auto axisVec = [&](int a) { return a == 0 ? Vec3::right() : (a == 1 ? Vec3::up() : Vec3::forward()); };
  const Vec3 ax = rotation.rotate(axisVec(axis));
  // The next two axes in cyclic order span the ring plane: for axis 1 (y) they are z and x.
  const Vec3 u = rotation.rotate(axisVec((axis + 1) % 3));
  const Vec3 v = rotation.rotate(axisVec((axis + 2) % 3));
  // Rings from the -axis pole to the +axis pole; the equator appears on
  // both hemispheres so the capsule's straight part gets its own band.
  std::vector<std::pair<float, float>> rings;  // (axial offset, ring radius)
  // Five rings run from the pole at t = -90° to the equator at t = 0, all shifted down by halfGap.
  // The second loop mirrors this, from equator to pole, shifted up. That makes ten rings, of which
  // the two poles are single points.
  for (int i = 0; i <= kRings; ++i) {
    float t = -kPi / 2 + (kPi / 2) * static_cast<float>(i) / kRings;
    rings.emplace_back(radius * std::sin(t) - halfGap, radius * std::cos(t));
  }
  for (int i = 0; i <= kRings; ++i) {
    float t = (kPi / 2) * static_cast<float>(i) / kRings;
    rings.emplace_back(radius * std::sin(t) + halfGap, radius * std::cos(t));
  }
  std::vector<int> first;  // first vertex of each ring
  for (auto [along, r] : rings) {
    first.push_back(out.vertexCount());
    // The cosine at a pole may come out as a tiny number instead of zero, hence the tolerance. A
    // pole gets one vertex instead of eight on the same spot, so a round shape has 8 * 8 + 2 = 66
    // vertices.
    bool pole = r < 1e-6f;
    int n = pole ? 1 : kSlices;
    for (int s = 0; s < n; ++s) {
      float a = 2 * kPi * static_cast<float>(s) / kSlices;
      out.addVertex(worldCenter + ax * along + u * (r * std::cos(a)) + v * (r * std::sin(a)));
    }
  }
  for (std::size_t k = 0; k + 1 < rings.size(); ++k) {
    // With halfGap = 0 the two equator rings coincide, and the band between them would be
    // triangles without area. In a capsule the same band is the straight side.
    if (std::fabs(rings[k].first - rings[k + 1].first) < 1e-6f) continue;  // a sphere's doubled equator
    bool poleA = rings[k].second < 1e-6f, poleB = rings[k + 1].second < 1e-6f;
    for (int s = 0; s < kSlices; ++s) {
      int s1 = (s + 1) % kSlices;
      // The point on the axis midway between the two rings serves as the inner side for addFacing.
      Vec3 inside = worldCenter + ax * (rings[k].first + rings[k + 1].first) * 0.5f;
      int a0 = first[k] + (poleA ? 0 : s), a1 = first[k] + (poleA ? 0 : s1);
      int b0 = first[k + 1] + (poleB ? 0 : s), b1 = first[k + 1] + (poleB ? 0 : s1);
      // Each slice of a band is a quad cut into two triangles. Where a ring is a pole its two
      // corners are the same vertex, so the triangle that would use both is left out and one
      // remains.
      if (!poleA) addFacing(out, a0, a1, b1, inside);
      if (!poleB) addFacing(out, a0, b1, b0, inside);
    }
  }
}

std::string where(const Component& c) {
  return std::string(c.className()) + " on \"" + c.object().path() + "\"";
}

}  // namespace

// ---- TriangleSoup

int TriangleSoup::addVertex(Vec3 v) {
  vertices.push_back(v.x);
  vertices.push_back(v.y);
  vertices.push_back(v.z);
  // The index counts from the start of the whole soup, not of one collider. A shape that numbers
  // its own vertices from zero has to add the vertex count it found on entry, as the `base`
  // variables below do.
  return vertexCount() - 1;
}

void TriangleSoup::addTriangle(int a, int b, int c) {
  indices.push_back(a);
  indices.push_back(b);
  indices.push_back(c);
}

// ---- Collider

Collider::~Collider() {
  // The world keeps pointers to this collider, so it must drop them before the object is gone.
  if (world_) world_->forget(*this);
}

void Collider::setTrigger(bool on) {
  trigger = on;
  // Only the mark is needed here: the shape does not depend on the trigger switch, so no rebuild
  // is asked for.
  if (world_) world_->markChanged(*this);
}

void Collider::refresh() {
  // Without a body there is nothing to flag, since a new Body starts with `rebuild` set.
  if (body_) body_->rebuild = true;
  if (world_) world_->markChanged(*this);
}

RigidBody* Collider::attachedBody() const { return object().find<RigidBody>(); }

void Collider::onEnable() {
  if (world_) world_->markChanged(*this);
}

void Collider::onDisable() {
  if (world_) world_->markChanged(*this);
}

Vec3 Collider::worldScale() const {
  // Multiplies the local scales axis by axis up to the root: a child scaled 2 under a parent
  // scaled 3 gives 6. Signs are kept, so a mirrored object gives a negative factor, and shapes
  // that need plain lengths take the absolute value themselves.
  Vec3 s = Vec3::one();
  for (const SceneObject* o = &object(); o; o = o->parent()) {
    Vec3 l = o->transform().localScale();
    s = {s.x * l.x, s.y * l.y, s.z * l.z};
  }
  return s;
}

// ---- Box

void BoxCollider::describe(ClassBuilder<BoxCollider>& c) {
  describeCollider(c);
  c.field("size", &BoxCollider::size);
}

std::unique_ptr<Shape> BoxCollider::makeShape(Vec3 scale) const {
  auto s = std::make_unique<Shape>();
  // Bullet takes half edge lengths, which must not be negative. An edge of 2 under a scale of -3
  // gives a half length of 3.
  Vec3 half = absVec({size.x * scale.x, size.y * scale.y, size.z * scale.z}) * 0.5f;
  s->shape = std::make_unique<btBoxShape>(toBt(half));
  return s;
}

void BoxCollider::appendWorldTriangles(TriangleSoup& out) const {
  const Transform& t = transform();
  const Vec3 h = size * 0.5f;
  int base = out.vertexCount();
  for (int i = 0; i < 8; ++i)
    out.addVertex(t.toWorld(center + Vec3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z}));
  // The centre goes through the same transform as the corners, so it stays inside the box when the
  // object is rotated or mirrored and addFacing still finds the outer side.
  const Vec3 mid = t.toWorld(center);
  // Corner bits: 1 = +x, 2 = +y, 4 = +z; each face as two triangles.
  static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                       {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  // Each row lists its corners in order round the rim, so 0-1-2 and 0-2-3 cover the face without
  // overlap. The rows do not share one winding; addFacing settles that.
  for (const auto& f : kFaces) {
    addFacing(out, base + f[0], base + f[1], base + f[2], mid);
    addFacing(out, base + f[0], base + f[2], base + f[3], mid);
  }
}

// ---- Sphere

void SphereCollider::describe(ClassBuilder<SphereCollider>& c) {
  describeCollider(c);
  c.field("radius", &SphereCollider::radius);
}

std::unique_ptr<Shape> SphereCollider::makeShape(Vec3 scale) const {
  auto s = std::make_unique<Shape>();
  // A sphere has one radius, so under uneven scale the largest axis wins: radius 0.5 with scale
  // (1, 3, 2) becomes 1.5. appendWorldTriangles uses the same formula, and the two must stay
  // alike.
  s->shape = std::make_unique<btSphereShape>(std::fabs(radius) * maxAbs(scale));
  return s;
}

void SphereCollider::appendWorldTriangles(TriangleSoup& out) const {
  addRoundShape(out, transform().toWorld(center), transform().rotation(), 1,
                std::fabs(radius) * maxAbs(worldScale()), 0);
}

// ---- Capsule

void CapsuleCollider::describe(ClassBuilder<CapsuleCollider>& c) {
  describeCollider(c);
  c.field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("axis", &CapsuleCollider::axis);
}

namespace {
struct CapsuleSize {
  float radius;
  float halfGap;  // half the distance between the two cap centres
  int axis;
};
CapsuleSize capsuleSize(float radius, float height, int axis, Vec3 scale) {
  // The axis comes from a scene field and indexes `s` below, so it is held to 0..2 first.
  axis = std::clamp(axis, 0, 2);
  const float s[3] = {std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  // The radius follows the larger of the two scales across the axis, the length the scale along
  // it. Radius 0.5 and height 2 on the y axis with scale (1, 3, 2) give r = 0.5 * 2 = 1, h = 2 * 3
  // = 6 and halfGap = 3 - 1 = 2. A height below the diameter gives halfGap 0, which is a sphere.
  float r = std::fabs(radius) * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
  float h = std::fabs(height) * s[axis];
  return {r, std::max(0.0f, h * 0.5f - r), axis};
}
}  // namespace

std::unique_ptr<Shape> CapsuleCollider::makeShape(Vec3 scale) const {
  auto s = std::make_unique<Shape>();
  CapsuleSize c = capsuleSize(radius, height, axis, scale);
  // Bullet measures a capsule's height between the cap centres, without the caps, hence 2 *
  // halfGap and not the `height` field. It also has a separate class for each axis.
  if (c.axis == 0)
    s->shape = std::make_unique<btCapsuleShapeX>(c.radius, 2 * c.halfGap);
  else if (c.axis == 1)
    s->shape = std::make_unique<btCapsuleShape>(c.radius, 2 * c.halfGap);
  else
    s->shape = std::make_unique<btCapsuleShapeZ>(c.radius, 2 * c.halfGap);
  return s;
}

void CapsuleCollider::appendWorldTriangles(TriangleSoup& out) const {
  CapsuleSize c = capsuleSize(radius, height, axis, worldScale());
  addRoundShape(out, transform().toWorld(center), transform().rotation(), c.axis, c.radius, c.halfGap);
}

// ---- Mesh

void MeshCollider::describe(ClassBuilder<MeshCollider>& c) {
  describeCollider(c);
  c.field("vertices", &MeshCollider::vertices).field("indices", &MeshCollider::indices);
}

void MeshCollider::setMesh(const std::vector<Vec3>& points, const std::vector<std::uint32_t>& triangles) {
  vertices.clear();
  for (Vec3 p : points) vertices.insert(vertices.end(), {p.x, p.y, p.z});
  indices.assign(triangles.begin(), triangles.end());
  // The new mesh is not checked here; checkedMesh does that each time a shape or triangles are
  // made from it.
  refresh();
}

bool MeshCollider::checkedMesh(std::vector<Vec3>& points, std::vector<int>& triangles) const {
  if (vertices.size() % 3 != 0 || indices.size() % 3 != 0 || indices.empty()) {
    Log::error(where(*this) + ": needs x, y, z per vertex and three indices per triangle (got " +
               std::to_string(vertices.size()) + " numbers and " + std::to_string(indices.size()) +
               " indices)");
    return false;
  }
  const std::size_t vertexCount = vertices.size() / 3;  // whole: checked above
  const auto count = static_cast<float>(vertexCount);
  // Indices are stored as floats, so each must be shown to be whole and in range before it becomes
  // an int. NaN passes both comparisons but fails the floor test, as it is unequal to itself. With
  // no vertices the count is 0 and every index is refused.
  for (float i : indices)
    if (i < 0 || i >= count || std::floor(i) != i) {
      Log::error(where(*this) + ": index " + std::to_string(i) + " is not a vertex number below " +
                 std::to_string(vertexCount));
      return false;
    }
  points.clear();
  for (std::size_t i = 0; i < vertices.size(); i += 3)
    points.emplace_back(vertices[i], vertices[i + 1], vertices[i + 2]);
  triangles.assign(indices.begin(), indices.end());
  return true;
}

std::unique_ptr<Shape> MeshCollider::makeShape(Vec3 scale) const {
  std::vector<Vec3> points;
  std::vector<int> tris;
  // Returns no shape at all for bad fields, so the caller has to cope with null. The reason is
  // already logged.
  if (!checkedMesh(points, tris)) return nullptr;
  auto s = std::make_unique<Shape>();
  s->concave = true;
  for (Vec3 p : points)
    s->meshVertices.insert(s->meshVertices.end(), {p.x * scale.x, p.y * scale.y, p.z * scale.z});
  // Bullet's vertex array stores pointers into these two vectors and copies nothing. They must be
  // complete before data() is taken, must not be resized afterwards, and live in the Shape for
  // that reason.
  s->meshIndices = std::move(tris);
  s->mesh = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(s->meshIndices.size() / 3), s->meshIndices.data(), static_cast<int>(3 * sizeof(int)),
      static_cast<int>(points.size()), s->meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
  s->shape = std::make_unique<btBvhTriangleMeshShape>(s->mesh.get(), true);
  return s;
}

void MeshCollider::appendWorldTriangles(TriangleSoup& out) const {
  std::vector<Vec3> points;
  std::vector<int> tris;
  if (!checkedMesh(points, tris)) return;
  int base = out.vertexCount();
  // The center is added here, before the transform. makeShape leaves it out because the Body's
  // offset carries it.
  for (Vec3 p : points) out.addVertex(transform().toWorld(center + p));
  for (std::size_t i = 0; i < tris.size(); i += 3)
    out.addTriangle(base + tris[i], base + tris[i + 1], base + tris[i + 2]);
}

// ---- Terrain

void TerrainCollider::describe(ClassBuilder<TerrainCollider>& c) {
  describeCollider(c);
  c.field("size", &TerrainCollider::size)
      .field("samples", &TerrainCollider::samples)
      .atMost(kMostSamples, "the memory grows with its square")
      .field("heights", &TerrainCollider::heights)
      .field("heightsFile", &TerrainCollider::heightsFile)
      .contentFile(AssetKind::Heights)
      .field("generator", &TerrainCollider::generator)
      .field("amplitude", &TerrainCollider::amplitude)
      .field("wavelength", &TerrainCollider::wavelength)
      .field("seed", &TerrainCollider::seed)
      .field("slopeX", &TerrainCollider::slopeX)
      .field("slopeZ", &TerrainCollider::slopeZ);
}

void TerrainCollider::refresh() {
  // The cached heights must go as well, or the rebuilt shape and heightAt would still use the old
  // fields.
  resolvedValid_ = false;
  Collider::refresh();
}

const std::vector<float>& TerrainCollider::sampleHeights() const {
  // Resolved on first use. The returned reference is to the cache itself, so its contents change
  // when the heights are next resolved.
  if (!resolvedValid_) resolveHeights();
  return resolved_;
}

void TerrainCollider::resolveHeights() const {
  // Set before any work, so that a failure is cached too: the flat fallback stays and the error is
  // not logged again on every query.
  resolvedValid_ = true;
  const int n = samplesUsed();
  if (samples < 2) Log::error(where(*this) + ": samples must be at least 2, got " + std::to_string(samples));
  if (samples > kMostSamples)
    Log::error(where(*this) + ": samples must be at most " + std::to_string(kMostSamples) + ", got " +
               std::to_string(samples) + "; using " + std::to_string(kMostSamples));
  const auto want = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  // Starts out flat at the size the other methods index by. Every early return below, errors
  // included, therefore leaves a usable terrain of n * n heights.
  resolved_.assign(want, 0.0f);
  auto wrongCount = [&](const std::string& from, std::size_t got) {
    Log::error(where(*this) + ": " + from + " has " + std::to_string(got) + " heights, " + std::to_string(n) +
               " x " + std::to_string(n) + " samples need " + std::to_string(want) +
               "; using a flat terrain");
  };
  if (!heights.empty()) {
    if (heights.size() == want)
      resolved_ = heights;
    else
      wrongCount("heights", heights.size());
    // The first source that is filled in decides, even when it is faulty: a list of the wrong
    // length gives flat land and does not fall through to the file or the generator.
    return;
  }
  if (!heightsFile.empty()) {
    Engine* e = object().engine();
    std::string why;
    // Without an engine there is no project to resolve the name against, so the path is used as
    // written.
    const std::string path = e ? e->project().assetFile(heightsFile, why) : heightsFile;
    if (path.empty()) {
      Log::error(where(*this) + ": heightsFile \"" + heightsFile + "\" " + why + "; using a flat terrain");
      return;
    }
    std::vector<float> read;
    std::string error;
    if (!readHeightsFile(path, want, read, error)) {
      Log::error(where(*this) + ": heightsFile \"" + path + "\": " + error + " (" + std::to_string(n) +
                 " x " + std::to_string(n) + " samples); using a flat terrain");
      return;
    }
    resolved_ = std::move(read);
    return;
  }
  // n samples have n - 1 gaps between them: size 64 with 33 samples makes cells of 2 m.
  // samplesUsed() is at least 2, so the divisor is not zero.
  const float cell = size / static_cast<float>(n - 1);
  if (generator == "flat" || generator.empty()) return;
  if (generator == "slope") {
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) resolved_[z * n + x] = slopeX * x * cell + slopeZ * z * cell;
    return;
  }
  if (generator == "hills") {
    // Three waves, each halving in length and height, in directions and
    // phases drawn from the seed: a given seed always gives the same land.
    std::uint32_t state = static_cast<std::uint32_t>(seed) * 2654435761u + 1013904223u;
    // Unsigned arithmetic wraps, which keeps the sequence the same everywhere. The upper 24 bits
    // are used because a float holds them exactly, and the result lies in 0 up to but not
    // including 1.
    auto next = [&] {
      state = state * 1664525u + 1013904223u;
      return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    struct Wave {
      float dx, dz, phase, length, weight;
    } waves[3];
    float weights = 0;
    for (int k = 0; k < 3; ++k) {
      // The order of the draws, direction then phase for each wave, is part of what a seed means.
      // Changing it would change existing terrains.
      float a = 2 * kPi * next();
      // A wavelength of 32 gives waves of 32, 16 and 8 m weighted 1, 0.5 and 0.25. The lower bound
      // keeps a zero or negative wavelength from reaching the division below.
      waves[k] = {std::cos(a), std::sin(a), 2 * kPi * next(), std::max(1e-3f, wavelength) / float(1 << k),
                  1.0f / float(1 << k)};
      weights += waves[k].weight;
    }
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        float px = x * cell, pz = z * cell, h = 0;
        for (const Wave& w : waves)
          h += w.weight * std::sin(2 * kPi * (w.dx * px + w.dz * pz) / w.length + w.phase);
        // Dividing by the sum of the weights, 1.75, keeps the heights within plus or minus
        // `amplitude` even where all three crests meet.
        resolved_[z * n + x] = amplitude * h / weights;
      }
    return;
  }
  Log::error(where(*this) + ": unknown generator \"" + generator +
             "\" (use flat, slope or hills); using a flat terrain");
}

std::optional<float> TerrainCollider::heightAt(Vec3 world) const {
  const std::vector<float>& h = sampleHeights();
  const int n = samplesUsed();
  Vec3 local = transform().toLocal(world) - center;
  const float cell = size / static_cast<float>(n - 1);
  float fx = local.x / cell, fz = local.z / cell;
  // Written as a negated test so that NaN, for instance from 0 / 0 when size is zero, also counts
  // as off the terrain.
  if (!(fx >= 0 && fz >= 0 && fx <= n - 1 && fz <= n - 1)) return std::nullopt;
  // A point on the far edge belongs to the last cell: with n = 33, fx = 32 gives x = 31 and u = 1,
  // so x + 1 stays inside the grid.
  int x = std::min(static_cast<int>(fx), n - 2), z = std::min(static_cast<int>(fz), n - 2);
  // u and v are the position within the cell, 0 to 1. With corner heights 0 at (x, z), 2 at (x+1,
  // z), 4 at (x, z+1) and 10 at (x+1, z+1), u = v = 0.25 lies in the first triangle and gives 0.5
  // + 1 = 1.5, while u = v = 0.75 lies in the second and gives 10 - 1.5 - 2 = 6.5. On the diagonal
  // both formulas agree.
  float u = fx - x, v = fz - z;
  auto at = [&](int i, int j) { return h[static_cast<std::size_t>(j) * n + i]; };
  // The same split of each cell as the collision shape (and the nav mesh):
  // the diagonal runs from (x+1, z) to (x, z+1).
  float y = u + v <= 1 ? at(x, z) + (at(x + 1, z) - at(x, z)) * u + (at(x, z + 1) - at(x, z)) * v
                       : at(x + 1, z + 1) + (at(x, z + 1) - at(x + 1, z + 1)) * (1 - u) +
                             (at(x + 1, z) - at(x + 1, z + 1)) * (1 - v);
  return transform().toWorld(center + Vec3{local.x, y, local.z}).y;
}

std::unique_ptr<Shape> TerrainCollider::makeShape(Vec3 scale) const {
  // Every build resolves the heights afresh, so it sees the current fields and file contents even
  // if something cached them earlier.
  resolvedValid_ = false;
  const std::vector<float>& h = sampleHeights();
  const int n = samplesUsed();
  auto s = std::make_unique<Shape>();
  s->concave = true;
  // Bullet reads the heights through a pointer for as long as the shape lives, so the Shape holds
  // its own copy and is independent of the cache.
  s->heights = h;
  auto [lo, hi] = std::minmax_element(s->heights.begin(), s->heights.end());
  float minH = *lo, maxH = *hi;
  auto shape = std::make_unique<btHeightfieldTerrainShape>(n, n, s->heights.data(), minH, maxH, 1, false);
  const float cell = size / static_cast<float>(n - 1);
  Vec3 sc = absVec(scale);
  // Bullet's grid has a spacing of 1, so the cell size goes into the horizontal scale.
  shape->setLocalScaling(btVector3(cell * sc.x, sc.y, cell * sc.z));
  // Undoes Bullet's centring. For size 64, heights from -1 to 3 and scale 1, the shape's origin is
  // at (32, 1, 32) from the terrain's corner.
  s->origin = btVector3(0.5f * size * sc.x, 0.5f * (minH + maxH) * sc.y, 0.5f * size * sc.z);
  s->shape = std::move(shape);
  return s;
}

void TerrainCollider::appendWorldTriangles(TriangleSoup& out) const {
  const std::vector<float>& h = sampleHeights();
  const int n = samplesUsed();
  const float cell = size / static_cast<float>(n - 1);
  const Transform& t = transform();
  int base = out.vertexCount();
  out.vertices.reserve(out.vertices.size() + 3 * h.size());
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) out.addVertex(t.toWorld(center + Vec3{x * cell, h[z * n + x], z * cell}));
  out.indices.reserve(out.indices.size() + 6 * static_cast<std::size_t>(n - 1) * (n - 1));
  for (int z = 0; z + 1 < n; ++z)
    for (int x = 0; x + 1 < n; ++x) {
      // Both triangles share the edge v10-v01, the diagonal heightAt assumes; changing one means
      // changing the other. The corner order makes them face +y, the side Recast treats as floor.
      // 33 samples per edge give 2 * 32 * 32 = 2048 triangles.
      int v00 = base + z * n + x, v10 = v00 + 1, v01 = v00 + n, v11 = v01 + 1;
      out.addTriangle(v00, v01, v10);
      out.addTriangle(v10, v01, v11);
    }
}

// ---- Static geometry

void collectStaticGeometry(const Scene& scene, TriangleSoup& out, const StaticGeometryFilter& filter) {
  auto skipped = [&](const SceneObject& o) {
    // Goes up through the parents, so naming a class on one object leaves out its whole subtree.
    for (const SceneObject* p = &o; p; p = p->parent())
      for (const auto& c : p->components())
        for (const std::string& name : filter.skipClasses)
          if (c->className() == name) return true;
    return false;
  };
  scene.forEach([&](SceneObject& o) {
    // Ends the visit to this object only; the walk over the scene goes on.
    if (!o.activeInHierarchy()) return;
    bool checked = false, skip = false;
    for (const auto& c : o.components()) {
      auto* col = dynamic_cast<Collider*>(c.get());
      if (!col || !col->enabled() || col->isTrigger()) continue;
      // A collider with a body is left out because the body can move it. The exception is a
      // kinematic one when the filter asks for those.
      if (const RigidBody* body = col->attachedBody(); body && !(filter.includeKinematic && body->kinematic))
        continue;
      // The walk up the parents compares strings, so it runs at most once per object, and only
      // after a collider has passed the cheaper tests.
      if (!checked) {
        skip = skipped(o);
        checked = true;
      }
      if (!skip) col->appendWorldTriangles(out);
    }
  });
}

}  // namespace prowl
