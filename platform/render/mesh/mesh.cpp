/*
 * Builds flat-shaded triangle meshes from boxes, ellipsoids and tubes, and composes water, trees
 * and rocks from them. The primitives send their triangles through addFace, which settles the
 * winding and gives the three corners their own vertices, one normal and one colour. Positions,
 * normals and colours therefore stay parallel lists. Bones are not filled by the primitives; a
 * caller that needs them sets them afterwards. Random shapes depend only on the seed and the order
 * in which numbers are drawn.
 */
#include "platform/render/mesh/mesh.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/physics/collider.h"

namespace prowl {

namespace {

// Orders a face so its normal points away from `inside`; every primitive
// here is convex, so its centre (or axis point) tells outside from inside.
void addFace(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Color color, Vec3 inside) {
  Vec3 n = cross(b - a, c - a);
  const Vec3 centre = (a + b + c) / 3;
  // Swapping two corners reverses the winding, so the normal is negated with it to keep both in
  // agreement.
  if (dot(n, centre - inside) < 0) {
    std::swap(b, c);
    n = -n;
  }
  n = n.normalized();
  // Taken before the corners are added, so it is the index of the first of them.
  const auto base = static_cast<std::uint32_t>(m.positions.size());
  for (Vec3 p : {a, b, c}) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.colors.push_back(color);
  }
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

Color paintOr(FacePaint paint, const void* context, Vec3 centre, Color color) {
  return paint ? paint(centre, context) : color;
}

// A small deterministic generator, so the same level always looks the same.
struct Rng {
  std::uint32_t state;
  // Steps the state with wrapping 32-bit arithmetic and uses its top 24 bits, which a float holds
  // exactly, so the result is at least 0 and below 1.
  float next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
  float range(float lo, float hi) { return lo + (hi - lo) * next(); }
};

Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

}  // namespace

// The vectors keep their capacity, so refilling the same mesh to a similar size need not allocate.
void MeshData::clear() {
  positions.clear();
  normals.clear();
  colors.clear();
  indices.clear();
  bones.clear();
}

// `other` must be a different mesh, since its positions are read while this mesh's list grows. Its
// indices are shifted by the old vertex count: after 36 vertices, index 4 becomes 40.
void MeshData::append(const MeshData& other, Vec3 offset) {
  const auto base = static_cast<std::uint32_t>(positions.size());
  for (Vec3 p : other.positions) positions.push_back(p + offset);
  normals.insert(normals.end(), other.normals.begin(), other.normals.end());
  colors.insert(colors.end(), other.colors.begin(), other.colors.end());
  for (std::uint32_t i : other.indices) indices.push_back(base + i);
  // Once either mesh has bones, the list must cover every vertex. Vertices from a mesh without
  // bones are given bone 0.
  if (!other.bones.empty() || !bones.empty()) {
    bones.resize(base, 0);
    if (other.bones.empty())
      bones.resize(positions.size(), 0);
    else
      bones.insert(bones.end(), other.bones.begin(), other.bones.end());
  }
}

// Keeps the winding it is given, unlike addFace, so the order of the corners decides which way the
// normal points.
void MeshData::addTriangle(Vec3 a, Vec3 b, Vec3 c, Color color) {
  const Vec3 n = cross(b - a, c - a).normalized();
  const auto base = static_cast<std::uint32_t>(positions.size());
  for (Vec3 p : {a, b, c}) {
    positions.push_back(p);
    normals.push_back(n);
    colors.push_back(color);
  }
  indices.insert(indices.end(), {base, base + 1, base + 2});
}

// An empty mesh gives the same default corner here and in maxCorner, so its bounds have no extent.
Vec3 MeshData::minCorner() const {
  if (positions.empty()) return {};
  Vec3 lo = positions.front();
  for (Vec3 p : positions) lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
  return lo;
}

Vec3 MeshData::maxCorner() const {
  if (positions.empty()) return {};
  Vec3 hi = positions.front();
  for (Vec3 p : positions) hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  return hi;
}

void addBox(MeshData& out, Vec3 c, Vec3 size, Color color) {
  const Vec3 h = size / 2;
  std::array<Vec3, 8> p;
  // The low three bits of i pick the positive side in x, y and z: corner 5, binary 101, is at +x,
  // -y, +z.
  for (int i = 0; i < 8; ++i)
    p[static_cast<std::size_t>(i)] = {c.x + ((i & 1) ? h.x : -h.x), c.y + ((i & 2) ? h.y : -h.y),
                                      c.z + ((i & 4) ? h.z : -h.z)};
  // Each face as a corner quad (indices into p).
  static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  // The corners only have to run round the face in either direction, because addFace orients the
  // triangles. Both triangles share the diagonal from the first corner to the third.
  for (const auto& f : kFaces) {
    const auto q = [&](int k) { return p[static_cast<std::size_t>(f[k])]; };
    addFace(out, q(0), q(1), q(2), color, c);
    addFace(out, q(0), q(2), q(3), color, c);
  }
}

void addEllipsoid(MeshData& out, Vec3 c, Vec3 r, int rings, int sides, Color color, FacePaint paint,
                  const void* context) {
  // With fewer than 2 rings or 3 sides the shape could not enclose any volume.
  rings = std::max(rings, 2);
  sides = std::max(sides, 3);
  // Ring points, pole to pole; the poles are single points.
  const auto at = [&](int ring, int side) {
    if (ring == 0) return Vec3{c.x, c.y - r.y, c.z};
    if (ring == rings) return Vec3{c.x, c.y + r.y, c.z};
    // Latitude runs from -90 degrees at ring 0 to 90 at the last; with 4 rings, ring 1 lies at
    // -45.
    const float v = kPi * static_cast<float>(ring) / static_cast<float>(rings) - kPi / 2;
    // The modulo makes the last side end on exactly the same points as the first, leaving no
    // crack.
    const float u = 2 * kPi * static_cast<float>(side % sides) / static_cast<float>(sides);
    return Vec3{c.x + r.x * std::cos(v) * std::sin(u), c.y + r.y * std::sin(v),
                c.z + r.z * std::cos(v) * std::cos(u)};
  };
  for (int ring = 0; ring < rings; ++ring)
    for (int side = 0; side < sides; ++side) {
      const Vec3 a = at(ring, side), b = at(ring, side + 1), d = at(ring + 1, side),
                 e = at(ring + 1, side + 1);
      // At a pole two of the four corners coincide, so one triangle replaces the quad. In total
      // there are 2 * sides * (rings - 1) triangles: 4 rings of 7 sides give 42.
      if (ring == 0) {
        addFace(out, a, e, d, paintOr(paint, context, (a + e + d) / 3, color), c);
      } else if (ring == rings - 1) {
        addFace(out, a, b, d, paintOr(paint, context, (a + b + d) / 3, color), c);
      } else {
        // Painted once at the quad's centre, so its two triangles never differ in colour.
        const Color col = paintOr(paint, context, (a + b + d + e) / 4, color);
        addFace(out, a, b, e, col, c);
        addFace(out, a, e, d, col, c);
      }
    }
}

// The two ends must differ, because their difference gives the axis. Radii run evenly from r0 to
// r1, and an end with radius 0 gets no cap.
void addTube(MeshData& out, Vec3 from, Vec3 to, float r0, float r1, int sides, int segments, Color color,
             FacePaint paint, const void* context) {
  sides = std::max(sides, 3);
  segments = std::max(segments, 1);
  const Vec3 axis = (to - from).normalized();
  // A nearly vertical axis is almost parallel to up, and their cross product would be too short to
  // give a dependable direction.
  const Vec3 helper = std::fabs(axis.y) < 0.9f ? Vec3::up() : Vec3::right();
  const Vec3 u = cross(helper, axis).normalized();
  const Vec3 w = cross(axis, u);
  const auto at = [&](int seg, int side) {
    const float t = static_cast<float>(seg) / static_cast<float>(segments);
    const float r = r0 + (r1 - r0) * t;
    const float ang = 2 * kPi * static_cast<float>(side % sides) / static_cast<float>(sides);
    return lerp(from, to, t) + u * (r * std::cos(ang)) + w * (r * std::sin(ang));
  };
  for (int seg = 0; seg < segments; ++seg) {
    const float t0 = static_cast<float>(seg) / static_cast<float>(segments);
    const float t1 = static_cast<float>(seg + 1) / static_cast<float>(segments);
    // The middle of this segment's axis lies within it, which is what addFace needs to tell
    // outside from inside.
    const Vec3 inside = lerp(from, to, (t0 + t1) / 2);
    // When the far end closes to a point, the last segment is a fan of single triangles instead of
    // quads.
    const bool apex = seg == segments - 1 && r1 <= 0;
    for (int side = 0; side < sides; ++side) {
      const Vec3 a = at(seg, side), b = at(seg, side + 1);
      if (apex) {
        addFace(out, a, b, to, paintOr(paint, context, (a + b + to) / 3, color), inside);
        continue;
      }
      const Vec3 d = at(seg + 1, side), e = at(seg + 1, side + 1);
      const Color col = paintOr(paint, context, (a + b + d + e) / 4, color);
      addFace(out, a, b, e, col, inside);
      addFace(out, a, e, d, col, inside);
    }
  }
  // Caps, fanned from the end points.
  const Vec3 mid = lerp(from, to, 0.5f);
  for (int side = 0; side < sides; ++side) {
    if (r0 > 0) {
      const Vec3 a = at(0, side), b = at(0, side + 1);
      addFace(out, from, a, b, paintOr(paint, context, (a + b + from) / 3, color), mid);
    }
    if (r1 > 0) {
      const Vec3 a = at(segments, side), b = at(segments, side + 1);
      addFace(out, to, a, b, paintOr(paint, context, (a + b + to) / 3, color), mid);
    }
  }
}

MeshData waterMesh(float centreX, float centreZ, float width, float depth, float top) {
  MeshData m;
  // One cell for every 4 units, from 1 to 32: a width of 30 gives 7 cells, and a width of 200
  // gives 32 cells of 6.25 each.
  const int nx = std::clamp(static_cast<int>(width / 4), 1, 32);
  const int nz = std::clamp(static_cast<int>(depth / 4), 1, 32);
  const Color shallow{0.20f, 0.45f, 0.60f, 0.72f};
  for (int iz = 0; iz < nz; ++iz)
    for (int ix = 0; ix < nx; ++ix) {
      const auto p = [&](int x, int z) {
        return Vec3{centreX - width / 2 + width * static_cast<float>(x) / static_cast<float>(nx), top,
                    centreZ - depth / 2 + depth * static_cast<float>(z) / static_cast<float>(nz)};
      };
      const Vec3 a = p(ix, iz), b = p(ix + 1, iz), c = p(ix, iz + 1), d = p(ix + 1, iz + 1);
      // A flat sheet has no inside, so a point far beneath stands in for one and makes the faces
      // point up.
      const Vec3 below{a.x, top - 1000, a.z};
      addFace(m, a, b, d, shallow, below);
      addFace(m, a, d, c, shallow, below);
    }
  return m;
}

MeshData treeMesh(float radius, float height, std::uint32_t seed) {
  MeshData m;
  Rng rng{seed * 2654435761u + 1};
  radius = std::max(radius, 0.05f);
  // Keeps a thick tree from being squat: a radius of 0.5 with a height of 1 becomes 2 high.
  height = std::max(height, 4 * radius);
  const Color bark{0.36f, 0.25f, 0.15f, 1};
  const float trunkTop = height * 0.45f;
  // The trunk starts 0.3 below the ground and ends 0.3 inside the crown, which hides both ends. A
  // height of 10 gives a trunk from -0.3 to 4.8.
  addTube(m, {0, -0.3f, 0}, {0, trunkTop + 0.3f, 0}, radius * 0.9f, radius * 0.6f, 6, 1, bark);
  // Three stacked cones for a conifer, or a lumpy ball for a broadleaf.
  const bool conifer = rng.next() < 0.5f;
  const Color leaf = mix(Color{0.16f, 0.38f, 0.14f, 1}, Color{0.30f, 0.50f, 0.16f, 1}, rng.next());
  const float crown = height - trunkTop;
  if (conifer) {
    for (int i = 0; i < 3; ++i) {
      // For a height of 10 the crown is 5.5 and the cones start at 3.95, 5.49 and 7.03. Each is
      // 2.75 high, so they overlap and the top one ends at 9.78.
      const float base = trunkTop - crown * 0.1f + crown * 0.28f * static_cast<float>(i);
      const float r = radius * (6.0f - 1.5f * static_cast<float>(i)) * rng.range(0.85f, 1.15f);
      addTube(m, {0, base, 0}, {0, base + crown * 0.5f, 0}, r, 0, 7, 1,
              mix(leaf, Color{0, 0.2f, 0, 1}, 0.1f * i));
    }
  } else {
    // The centre is 0.8 r above the trunk's top, so the ball dips 0.2 r below it and covers the
    // join.
    const float r = std::max(crown * 0.5f, radius * 3);
    addEllipsoid(m, {0, trunkTop + r * 0.8f, 0}, {r * rng.range(0.9f, 1.2f), r, r * rng.range(0.9f, 1.2f)}, 4,
                 7, leaf);
  }
  return m;
}

// The rock is centred on the origin, unlike the tree, which stands on y = 0.
MeshData rockMesh(Vec3 size, std::uint32_t seed) {
  MeshData m;
  Rng rng{seed * 2246822519u + 7};
  const Color stone = mix(Color{0.45f, 0.44f, 0.42f, 1}, Color{0.58f, 0.55f, 0.50f, 1}, rng.next());
  // An ellipsoid of few facets reads as a chipped boulder.
  addEllipsoid(m, {0, 0, 0}, size * 0.55f, 3, 6, stone);
  // Squash the points a little towards the box so the rock fills its collider.
  const Vec3 h = size / 2;
  // The ellipsoid's radii are 0.55 of the size, so its poles pass the box: for a height of 2 they
  // lie at 1.1 and are brought back to 1.
  for (Vec3& p : m.positions)
    p = {std::clamp(p.x, -h.x, h.x), std::clamp(p.y, -h.y, h.y), std::clamp(p.z, -h.z, h.z)};
  return m;
}

}  // namespace prowl
