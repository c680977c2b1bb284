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
  if (dot(n, centre - inside) < 0) {
    std::swap(b, c);
    n = -n;
  }
  n = n.normalized();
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
  float next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
  float range(float lo, float hi) { return lo + (hi - lo) * next(); }
};

Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

float fract(float v) { return v - std::floor(v); }

}  // namespace

void MeshData::clear() {
  positions.clear();
  normals.clear();
  colors.clear();
  indices.clear();
}

void MeshData::append(const MeshData& other, Vec3 offset) {
  const auto base = static_cast<std::uint32_t>(positions.size());
  for (Vec3 p : other.positions) positions.push_back(p + offset);
  normals.insert(normals.end(), other.normals.begin(), other.normals.end());
  colors.insert(colors.end(), other.colors.begin(), other.colors.end());
  for (std::uint32_t i : other.indices) indices.push_back(base + i);
}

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
  for (int i = 0; i < 8; ++i)
    p[static_cast<std::size_t>(i)] = {c.x + ((i & 1) ? h.x : -h.x), c.y + ((i & 2) ? h.y : -h.y),
                                      c.z + ((i & 4) ? h.z : -h.z)};
  // Each face as a corner quad (indices into p).
  static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (const auto& f : kFaces) {
    const auto q = [&](int k) { return p[static_cast<std::size_t>(f[k])]; };
    addFace(out, q(0), q(1), q(2), color, c);
    addFace(out, q(0), q(2), q(3), color, c);
  }
}

void addEllipsoid(MeshData& out, Vec3 c, Vec3 r, int rings, int sides, Color color, FacePaint paint,
                  const void* context) {
  rings = std::max(rings, 2);
  sides = std::max(sides, 3);
  // Ring points, pole to pole; the poles are single points.
  const auto at = [&](int ring, int side) {
    if (ring == 0) return Vec3{c.x, c.y - r.y, c.z};
    if (ring == rings) return Vec3{c.x, c.y + r.y, c.z};
    const float v = kPi * static_cast<float>(ring) / static_cast<float>(rings) - kPi / 2;
    const float u = 2 * kPi * static_cast<float>(side % sides) / static_cast<float>(sides);
    return Vec3{c.x + r.x * std::cos(v) * std::sin(u), c.y + r.y * std::sin(v),
                c.z + r.z * std::cos(v) * std::cos(u)};
  };
  for (int ring = 0; ring < rings; ++ring)
    for (int side = 0; side < sides; ++side) {
      const Vec3 a = at(ring, side), b = at(ring, side + 1), d = at(ring + 1, side),
                 e = at(ring + 1, side + 1);
      if (ring == 0) {
        addFace(out, a, e, d, paintOr(paint, context, (a + e + d) / 3, color), c);
      } else if (ring == rings - 1) {
        addFace(out, a, b, d, paintOr(paint, context, (a + b + d) / 3, color), c);
      } else {
        const Color col = paintOr(paint, context, (a + b + d + e) / 4, color);
        addFace(out, a, b, e, col, c);
        addFace(out, a, e, d, col, c);
      }
    }
}

void addTube(MeshData& out, Vec3 from, Vec3 to, float r0, float r1, int sides, int segments, Color color,
             FacePaint paint, const void* context) {
  sides = std::max(sides, 3);
  segments = std::max(segments, 1);
  const Vec3 axis = (to - from).normalized();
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
    const Vec3 inside = lerp(from, to, (t0 + t1) / 2);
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
  height = std::max(height, 4 * radius);
  const Color bark{0.36f, 0.25f, 0.15f, 1};
  const float trunkTop = height * 0.45f;
  addTube(m, {0, -0.3f, 0}, {0, trunkTop + 0.3f, 0}, radius * 0.9f, radius * 0.6f, 6, 1, bark);
  // Three stacked cones for a conifer, or a lumpy ball for a broadleaf.
  const bool conifer = rng.next() < 0.5f;
  const Color leaf = mix(Color{0.16f, 0.38f, 0.14f, 1}, Color{0.30f, 0.50f, 0.16f, 1}, rng.next());
  const float crown = height - trunkTop;
  if (conifer) {
    for (int i = 0; i < 3; ++i) {
      const float base = trunkTop - crown * 0.1f + crown * 0.28f * static_cast<float>(i);
      const float r = radius * (6.0f - 1.5f * static_cast<float>(i)) * rng.range(0.85f, 1.15f);
      addTube(m, {0, base, 0}, {0, base + crown * 0.5f, 0}, r, 0, 7, 1,
              mix(leaf, Color{0, 0.2f, 0, 1}, 0.1f * i));
    }
  } else {
    const float r = std::max(crown * 0.5f, radius * 3);
    addEllipsoid(m, {0, trunkTop + r * 0.8f, 0}, {r * rng.range(0.9f, 1.2f), r, r * rng.range(0.9f, 1.2f)}, 4,
                 7, leaf);
  }
  return m;
}

MeshData rockMesh(Vec3 size, std::uint32_t seed) {
  MeshData m;
  Rng rng{seed * 2246822519u + 7};
  const Color stone = mix(Color{0.45f, 0.44f, 0.42f, 1}, Color{0.58f, 0.55f, 0.50f, 1}, rng.next());
  // An ellipsoid of few facets reads as a chipped boulder.
  addEllipsoid(m, {0, 0, 0}, size * 0.55f, 3, 6, stone);
  // Squash the points a little towards the box so the rock fills its collider.
  const Vec3 h = size / 2;
  for (Vec3& p : m.positions)
    p = {std::clamp(p.x, -h.x, h.x), std::clamp(p.y, -h.y, h.y), std::clamp(p.z, -h.z, h.z)};
  return m;
}

// ---- animals --------------------------------------------------------------

namespace {

using Coat = AnimalLook::Coat;
using Horn = AnimalLook::Horn;

constexpr Color rgb(float r, float g, float b) { return {r, g, b, 1}; }

// clang-format off
const std::vector<AnimalLook> kLooks = {
  // name        len   hgt   wid   leg   legR  neck  ang  headL headS tail  ear   main                   second                 hoof                   coat           sprawl horn  horn kind     trunk scale
  {"Zebra",      1.40f,0.60f,0.45f,0.75f,0.07f,0.60f,50, 0.50f,0.22f,0.50f,0.12f,rgb(0.95f,0.95f,0.93f),rgb(0.04f,0.04f,0.04f),rgb(0.1f,0.1f,0.1f),   Coat::Stripes, false, 0,    Horn::None,    0,    1},
  {"Giraffe",    1.60f,0.80f,0.55f,1.50f,0.08f,2.00f,70, 0.55f,0.22f,0.80f,0.12f,rgb(0.80f,0.50f,0.18f),rgb(0.96f,0.90f,0.72f),rgb(0.25f,0.2f,0.15f), Coat::Patches, false, 0.15f,Horn::Curved,  0,    1},
  {"Elephant",   2.60f,1.50f,1.40f,1.30f,0.26f,0.30f,20, 0.90f,0.90f,0.80f,0.60f,rgb(0.52f,0.52f,0.54f),rgb(0.44f,0.44f,0.47f),rgb(0.35f,0.35f,0.35f),Coat::Plain,  false, 0.60f,Horn::Tusks,   1.40f,1},
  {"ElephantChild",2.60f,1.50f,1.40f,1.30f,0.26f,0.30f,20,0.90f,0.90f,0.80f,0.60f,rgb(0.55f,0.54f,0.56f),rgb(0.46f,0.46f,0.49f),rgb(0.35f,0.35f,0.35f),Coat::Plain,  false, 0,    Horn::None,    1.40f,0.5f},
  {"Rhino",      2.20f,1.10f,1.00f,0.55f,0.17f,0.20f,10, 0.75f,0.55f,0.40f,0.15f,rgb(0.56f,0.53f,0.50f),rgb(0.48f,0.46f,0.43f),rgb(0.3f,0.3f,0.3f),   Coat::Plain,   false, 0.55f,Horn::Nose,    0,    1},
  {"Crocodile",  2.00f,0.35f,0.60f,0.15f,0.07f,0.10f,0,  0.90f,0.25f,1.80f,0.00f,rgb(0.24f,0.34f,0.14f),rgb(0.58f,0.57f,0.32f),rgb(0.2f,0.25f,0.1f),  Coat::Plain,   true,  0,    Horn::None,    0,    1},
  {"Pig",        1.00f,0.55f,0.50f,0.30f,0.07f,0.10f,10, 0.40f,0.35f,0.15f,0.12f,rgb(0.97f,0.68f,0.70f),rgb(0.92f,0.58f,0.62f),rgb(0.5f,0.35f,0.35f), Coat::Plain,   false, 0,    Horn::None,    0,    1},
  {"Boar",       1.10f,0.60f,0.45f,0.35f,0.07f,0.15f,10, 0.50f,0.35f,0.20f,0.10f,rgb(0.30f,0.22f,0.15f),rgb(0.18f,0.13f,0.09f),rgb(0.1f,0.1f,0.1f),   Coat::Plain,   false, 0.15f,Horn::Tusks,   0,    1},
  {"Sheep",      1.00f,0.65f,0.60f,0.40f,0.05f,0.25f,35, 0.35f,0.22f,0.10f,0.10f,rgb(0.96f,0.96f,0.92f),rgb(0.15f,0.15f,0.15f),rgb(0.1f,0.1f,0.1f),   Coat::Wool,    false, 0,    Horn::None,    0,    1},
  {"Goat",       1.00f,0.50f,0.40f,0.55f,0.05f,0.35f,50, 0.35f,0.18f,0.15f,0.10f,rgb(0.86f,0.82f,0.74f),rgb(0.50f,0.40f,0.30f),rgb(0.2f,0.2f,0.2f),   Coat::Plain,   false, 0.30f,Horn::Curved,  0,    1},
  {"Cow",        1.80f,0.90f,0.80f,0.80f,0.10f,0.35f,25, 0.55f,0.35f,0.80f,0.15f,rgb(0.95f,0.95f,0.95f),rgb(0.08f,0.07f,0.07f),rgb(0.2f,0.2f,0.2f),   Coat::Spots,   false, 0.20f,Horn::Curved,  0,    1},
  {"Buffalo",    2.00f,1.10f,0.95f,0.75f,0.13f,0.30f,15, 0.60f,0.50f,0.70f,0.15f,rgb(0.18f,0.15f,0.13f),rgb(0.12f,0.10f,0.09f),rgb(0.08f,0.08f,0.08f),Coat::Plain,   false, 0.60f,Horn::Curved,  0,    1},
  {"Deer",       1.20f,0.50f,0.38f,0.80f,0.05f,0.55f,55, 0.35f,0.18f,0.15f,0.15f,rgb(0.72f,0.45f,0.24f),rgb(0.97f,0.93f,0.84f),rgb(0.2f,0.15f,0.1f),  Coat::Spots,   false, 0,    Horn::None,    0,    1},
  {"Stag",       1.40f,0.60f,0.45f,0.90f,0.06f,0.60f,55, 0.40f,0.20f,0.15f,0.15f,rgb(0.55f,0.35f,0.20f),rgb(0.86f,0.76f,0.60f),rgb(0.2f,0.15f,0.1f),  Coat::Plain,   false, 0.80f,Horn::Antlers, 0,    1},
  {"Gazelle",    0.95f,0.40f,0.30f,0.65f,0.035f,0.40f,55,0.30f,0.15f,0.15f,0.12f,rgb(0.82f,0.60f,0.34f),rgb(0.98f,0.96f,0.90f),rgb(0.15f,0.1f,0.1f),  Coat::Plain,   false, 0.35f,Horn::Curved,  0,    1},
  {"Fox",        0.70f,0.30f,0.25f,0.30f,0.035f,0.15f,30,0.25f,0.16f,0.50f,0.12f,rgb(0.90f,0.45f,0.10f),rgb(0.97f,0.95f,0.92f),rgb(0.1f,0.08f,0.06f), Coat::Plain,   false, 0,    Horn::None,    0,    1},
  {"Rabbit",     0.35f,0.25f,0.22f,0.10f,0.03f,0.05f,40, 0.18f,0.14f,0.05f,0.20f,rgb(0.62f,0.52f,0.42f),rgb(0.95f,0.93f,0.90f),rgb(0.5f,0.45f,0.4f),  Coat::Plain,   false, 0,    Horn::None,    0,    1},
  {"Hyena",      1.10f,0.55f,0.40f,0.60f,0.06f,0.30f,30, 0.35f,0.25f,0.30f,0.12f,rgb(0.68f,0.56f,0.40f),rgb(0.25f,0.20f,0.15f),rgb(0.15f,0.12f,0.1f), Coat::Spots,   false, 0,    Horn::None,    0,    1},
};
// clang-format on

// The player's big cat: tawny with a dark mane.
const AnimalLook kPredator = {"Predator",
                              1.20f,
                              0.50f,
                              0.42f,
                              0.55f,
                              0.07f,
                              0.25f,
                              30,
                              0.40f,
                              0.30f,
                              0.80f,
                              0.10f,
                              rgb(0.82f, 0.62f, 0.32f),
                              rgb(0.42f, 0.26f, 0.12f),
                              rgb(0.3f, 0.2f, 0.1f),
                              Coat::Plain,
                              false,
                              0,
                              Horn::None,
                              0,
                              1};

struct PaintContext {
  const AnimalLook* look;
  float bellyBelow;  // y under which the torso takes the second colour
};

Color coatPaint(Vec3 p, const void* context) {
  const auto& ctx = *static_cast<const PaintContext*>(context);
  const AnimalLook& a = *ctx.look;
  switch (a.coat) {
    case Coat::Stripes: {
      // Bands across the body and rings down the legs, leaning like a zebra's.
      const float band = std::sin((p.z * 1.2f + p.y * 0.6f) * 2 * kPi / (a.bodyLength * 0.18f));
      return band > 0.15f ? a.second : a.main;
    }
    case Coat::Patches: {
      // Cells with thin light seams between them.
      const float cell = a.bodyLength * 0.2f;
      const float fx = fract(p.x / cell + 0.31f * std::floor(p.y / cell)), fy = fract(p.y / cell),
                  fz = fract(p.z / cell + 0.5f * std::floor(p.y / cell));
      const bool seam = fx < 0.14f || fy < 0.14f || fz < 0.14f;
      return seam ? a.second : a.main;
    }
    case Coat::Spots: {
      const float cell = a.bodyLength * 0.22f;
      const float h = fract(std::sin(std::floor(p.x / cell) * 17.1f + std::floor(p.y / cell) * 31.7f +
                                     std::floor(p.z / cell) * 47.3f) *
                            43758.5f);
      return h > 0.62f ? a.second : a.main;
    }
    case Coat::Wool:
    case Coat::Plain:
      return p.y < ctx.bellyBelow ? mix(a.main, a.second, 0.75f) : a.main;
  }
  return a.main;
}

Color mainPaint(Vec3, const void* context) { return static_cast<const PaintContext*>(context)->look->main; }

}  // namespace

const std::vector<AnimalLook>& animalLooks() { return kLooks; }

const AnimalLook* findAnimalLook(std::string_view objectName) {
  std::string_view base = objectName;
  for (const AnimalLook& l : kLooks)
    if (l.name == base) return &l;
  while (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back()))) base.remove_suffix(1);
  // The spellings the levels use.
  if (base == "Hyna") base = "Hyena";
  if (base == "Dear") base = "Deer";
  for (const AnimalLook& l : kLooks)
    if (l.name == base) return &l;
  return nullptr;
}

MeshData animalMesh(const AnimalLook& a) {
  MeshData m;
  const PaintContext ctx{&a, a.legLength + a.bodyHeight * 0.28f};
  const bool patterned = a.coat == Coat::Stripes || a.coat == Coat::Patches || a.coat == Coat::Spots;
  const FacePaint limbPaint = patterned ? coatPaint : mainPaint;
  const Color head = a.coat == Coat::Wool ? a.second : a.main;
  const float torsoY = a.legLength + a.bodyHeight / 2;
  const float halfL = a.bodyLength / 2;

  // Torso; wool is a lumpier, rounder ball.
  const int rings = a.coat == Coat::Wool ? 7 : 6;
  addEllipsoid(m, {0, torsoY, 0}, {a.bodyWidth / 2, a.bodyHeight / 2, halfL}, rings, 10, a.main, coatPaint,
               &ctx);
  if (a.coat == Coat::Wool) {
    Rng rng{0x5eedu};
    for (int i = 0; i < 6; ++i)
      addEllipsoid(m,
                   {rng.range(-0.5f, 0.5f) * a.bodyWidth * 0.6f, torsoY + rng.range(0, 0.4f) * a.bodyHeight,
                    rng.range(-0.8f, 0.8f) * halfL},
                   Vec3{1, 1, 1} * (a.bodyHeight * 0.32f), 3, 6, a.main);
  }

  // Legs, with hooves or paws at the foot.
  for (int i = 0; i < 4; ++i) {
    const float sx = (i & 1) ? 1.0f : -1.0f, sz = (i & 2) ? 1.0f : -1.0f;
    const Vec3 hip{sx * (a.bodyWidth / 2 - a.legRadius * 1.2f), torsoY - a.bodyHeight * 0.15f,
                   sz * (halfL - a.legRadius * 2.0f)};
    Vec3 foot{hip.x, a.legRadius * 0.6f, hip.z};
    if (a.sprawled) foot.x = sx * (a.bodyWidth / 2 + a.legLength * 1.5f);
    addTube(m, hip, foot, a.legRadius, a.legRadius * 0.8f, 6, patterned ? 4 : 1, a.main, limbPaint, &ctx);
    addTube(m, foot, {foot.x, 0, foot.z}, a.legRadius * 0.85f, a.legRadius * 0.95f, 6, 1, a.hoof);
  }

  // Neck and head.
  const float ang = a.neckAngle * kDegToRad;
  const Vec3 neckDir{0, std::sin(ang), std::cos(ang)};
  const Vec3 shoulder{0, torsoY + a.bodyHeight * 0.15f, halfL * 0.75f};
  const Vec3 neckEnd = shoulder + neckDir * std::max(a.neckLength, a.bodyHeight * 0.3f);
  addTube(m, shoulder, neckEnd, a.headSize * 0.55f, a.headSize * 0.42f, 7, patterned ? 6 : 1, head, limbPaint,
          &ctx);
  const Vec3 headCentre = neckEnd + Vec3{0, 0, a.headLength * 0.35f};
  addEllipsoid(m, headCentre, {a.headSize / 2, a.headSize / 2, a.headLength / 2}, 4, 7, head,
               a.coat == Coat::Stripes ? coatPaint : nullptr, &ctx);
  const Vec3 snout = headCentre + Vec3{0, -a.headSize * 0.1f, a.headLength * 0.45f};

  // Ears.
  if (a.earSize > 0)
    for (float sx : {-1.0f, 1.0f}) {
      const Vec3 base = headCentre + Vec3{sx * a.headSize * 0.3f, a.headSize * 0.35f, -a.headLength * 0.2f};
      const Vec3 tip = base + Vec3{sx * a.earSize * 0.5f, a.earSize, -a.earSize * 0.2f};
      addTube(m, base, tip, a.earSize * 0.3f, 0, 4, 1, head);
    }

  // Tail: thick and long for a crocodile, a brush for a fox, a tuft otherwise.
  if (a.tailLength > 0) {
    const Vec3 root{0, torsoY + a.bodyHeight * (a.sprawled ? 0 : 0.2f), -halfL * 0.95f};
    const Vec3 tip = root + Vec3{0, a.sprawled ? -a.bodyHeight * 0.3f : -a.tailLength * 0.7f,
                                 -a.tailLength * (a.sprawled ? 1.0f : 0.6f)};
    const float r = a.sprawled ? a.bodyHeight * 0.45f : std::max(a.legRadius * 0.6f, a.tailLength * 0.08f);
    addTube(m, root, tip, r, a.sprawled ? 0 : r * 0.4f, 6, a.coat == Coat::Stripes ? 3 : 1, a.main, limbPaint,
            &ctx);
  }

  const Color ivory = rgb(0.93f, 0.90f, 0.80f);
  switch (a.horn) {
    case Horn::None:
      break;
    case Horn::Antlers:
      for (float sx : {-1.0f, 1.0f}) {
        const Vec3 base = headCentre + Vec3{sx * a.headSize * 0.25f, a.headSize * 0.4f, -a.headLength * 0.1f};
        const Vec3 top = base + Vec3{sx * a.hornLength * 0.45f, a.hornLength, -a.hornLength * 0.2f};
        addTube(m, base, top, 0.03f, 0.012f, 5, 1, rgb(0.55f, 0.45f, 0.32f));
        for (int t = 1; t <= 2; ++t) {
          const Vec3 fork = lerp(base, top, 0.35f * static_cast<float>(t));
          addTube(m, fork, fork + Vec3{sx * 0.05f, a.hornLength * 0.35f, a.hornLength * 0.25f}, 0.02f, 0.008f,
                  4, 1, rgb(0.55f, 0.45f, 0.32f));
        }
      }
      break;
    case Horn::Curved:
      for (float sx : {-1.0f, 1.0f}) {
        const Vec3 base = headCentre + Vec3{sx * a.headSize * 0.3f, a.headSize * 0.4f, 0};
        const Vec3 mid = base + Vec3{sx * a.hornLength * 0.5f, a.hornLength * 0.5f, -a.hornLength * 0.2f};
        const Vec3 tip = mid + Vec3{sx * a.hornLength * 0.1f, a.hornLength * 0.4f, -a.hornLength * 0.35f};
        const float r = std::max(a.headSize * 0.08f, 0.02f);
        addTube(m, base, mid, r, r * 0.7f, 5, 1, a.coat == Coat::Patches ? a.main : ivory);
        addTube(m, mid, tip, r * 0.7f, 0, 5, 1, a.coat == Coat::Patches ? a.main : ivory);
      }
      break;
    case Horn::Nose: {
      const Vec3 base = snout + Vec3{0, a.headSize * 0.3f, -a.headLength * 0.1f};
      addTube(m, base, base + Vec3{0, a.hornLength, a.hornLength * 0.35f}, a.headSize * 0.18f, 0, 6, 1,
              ivory);
      addTube(m, base + Vec3{0, 0, -a.headLength * 0.3f},
              base + Vec3{0, a.hornLength * 0.45f, -a.headLength * 0.2f}, a.headSize * 0.12f, 0, 6, 1, ivory);
      break;
    }
    case Horn::Tusks:
      for (float sx : {-1.0f, 1.0f}) {
        const Vec3 base = snout + Vec3{sx * a.headSize * 0.3f, -a.headSize * 0.2f, -a.headLength * 0.1f};
        addTube(m, base, base + Vec3{sx * a.hornLength * 0.1f, a.hornLength * 0.15f, a.hornLength},
                a.headSize * 0.07f, 0, 5, 1, ivory);
      }
      break;
  }

  if (a.trunkLength > 0) {
    const Vec3 root = snout + Vec3{0, 0, -a.headLength * 0.05f};
    const Vec3 bend = root + Vec3{0, -a.trunkLength * 0.55f, a.trunkLength * 0.25f};
    addTube(m, root, bend, a.headSize * 0.2f, a.headSize * 0.14f, 6, 1, head);
    addTube(m, bend, bend + Vec3{0, -a.trunkLength * 0.4f, a.trunkLength * 0.05f}, a.headSize * 0.14f,
            a.headSize * 0.1f, 6, 1, head);
  }

  if (a.scale != 1)
    for (Vec3& p : m.positions) p = p * a.scale;
  return m;
}

MeshData predatorMesh() {
  MeshData m = animalMesh(kPredator);
  // The mane, ringing the neck.
  const float torsoY = kPredator.legLength + kPredator.bodyHeight / 2;
  addEllipsoid(m, {0, torsoY + kPredator.bodyHeight * 0.35f, kPredator.bodyLength * 0.42f},
               {kPredator.bodyWidth * 0.62f, kPredator.bodyHeight * 0.6f, kPredator.bodyLength * 0.18f}, 4, 8,
               kPredator.second);
  return m;
}

}  // namespace prowl
