#include "platform/render/mesh/body_mesh.h"

#include <algorithm>
#include <cmath>

namespace prowl {

namespace {

using Coat = BodyLook::Coat;
using Horn = BodyLook::Horn;

constexpr Color rgb(float r, float g, float b) { return {r, g, b, 1}; }

// The result is opaque whatever the alphas of a and b, and t is not clamped.
Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

// Using floor keeps the pattern running evenly through negative coordinates: -0.25 gives 0.75, not
// -0.25.
float fract(float v) { return v - std::floor(v); }

struct PaintContext {
  const BodyLook* look;
  float bellyBelow;  // y under which the torso takes the second colour
};

// Called with the centre of a face, so a face has one colour and a pattern can be no finer than
// the faces. The coordinates are those of the unscaled body, which keeps the pattern the same at
// every scale.
Color coatPaint(Vec3 p, const void* context) {
  const auto& ctx = *static_cast<const PaintContext*>(context);
  const BodyLook& a = *ctx.look;
  switch (a.coat) {
    case Coat::Stripes: {
      // Bands across the body and rings down the legs, leaning forward.
      const float band = std::sin((p.z * 1.2f + p.y * 0.6f) * 2 * kPi / (a.bodyLength * 0.18f));
      // Bands repeat every 0.15 body lengths along z (0.18 / 1.2). The sine is above 0.15 for
      // about 45% of a period, so the second colour is slightly the narrower.
      return band > 0.15f ? a.second : a.main;
    }
    case Coat::Patches: {
      // Cells with thin light seams between them.
      const float cell = a.bodyLength * 0.2f;
      // Each layer in y shifts its cells by 0.31 in x and 0.5 in z, so the upright seams do not
      // run straight through all layers.
      const float fx = fract(p.x / cell + 0.31f * std::floor(p.y / cell)), fy = fract(p.y / cell),
                  fz = fract(p.z / cell + 0.5f * std::floor(p.y / cell));
      // A seam takes 14% of a cell: with a body length of 2 the cell is 0.4 and the seam 0.056
      // wide.
      const bool seam = fx < 0.14f || fy < 0.14f || fz < 0.14f;
      return seam ? a.second : a.main;
    }
    case Coat::Spots: {
      const float cell = a.bodyLength * 0.22f;
      // Hashes the cell's whole-number coordinates to a value from 0 to 1, so all points in a cell
      // agree and no random state is needed. The 0.62 threshold gives the second colour to roughly
      // 38% of cells if the hash spreads evenly.
      const float h = fract(std::sin(std::floor(p.x / cell) * 17.1f + std::floor(p.y / cell) * 31.7f +
                                     std::floor(p.z / cell) * 47.3f) *
                            43758.5f);
      return h > 0.62f ? a.second : a.main;
    }
    case Coat::Wool:
    case Coat::Plain:
      // The belly is three quarters of the way to the second colour: a channel going from 0.4 to
      // 0.8 becomes 0.7.
      return p.y < ctx.bellyBelow ? mix(a.main, a.second, 0.75f) : a.main;
  }
  return a.main;
}

// Used for limbs without a pattern. The legs lie below bellyBelow, so coatPaint would give them
// the belly colour.
Color mainPaint(Vec3, const void* context) { return static_cast<const PaintContext*>(context)->look->main; }

// Gives every vertex added since the last call to `bone`.
struct Fasten {
  MeshData& m;
  // resize leaves existing entries alone and fills only the new tail. With 30 vertices already
  // fastened and 45 more added, entries 30 to 74 take this bone.
  void operator()(Bone bone) { m.bones.resize(m.positions.size(), static_cast<std::uint8_t>(bone)); }
};

// A small deterministic generator, so a wool coat is lumpy the same way each time.
struct Rng {
  std::uint32_t state;
  float range(float lo, float hi) {
    // The unsigned product wraps by design. The top 24 bits divided by 2^24 give a fraction below
    // 1.
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
  }
};

// How finely the body's parts are divided: the near version's counts,
// the far version's, or the outline's.
struct Division {
  bool far;
  bool outline;  // the coarsest: torso, legs, neck and head, and a splayed body's tail
  // Sides around a part, at most `near`; a far part keeps three or four.
  [[nodiscard]] int sides(int near) const {
    return outline ? 3 : (far ? std::min(near, near > 5 ? 4 : 3) : near);
  }
  [[nodiscard]] int rings(int near) const { return outline ? 2 : (far ? std::min(near, 3) : near); }
  [[nodiscard]] int segments(int near) const { return far ? 1 : near; }
};

void addHorns(MeshData& m, const BodyLook& a, Vec3 headCentre, Vec3 snout, Division d) {
  const Color ivory = rgb(0.93f, 0.90f, 0.80f);
  switch (a.horn) {
    case Horn::None:
      break;
    case Horn::Antlers:
      for (float sx : {-1.0f, 1.0f}) {
        const Vec3 base = headCentre + Vec3{sx * a.headSize * 0.25f, a.headSize * 0.4f, -a.headLength * 0.1f};
        const Vec3 top = base + Vec3{sx * a.hornLength * 0.45f, a.hornLength, -a.hornLength * 0.2f};
        addTube(m, base, top, 0.03f, 0.012f, d.sides(5), 1, rgb(0.55f, 0.45f, 0.32f));
        for (int t = 1; t <= (d.far ? 0 : 2); ++t) {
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
        addTube(m, base, mid, r, r * 0.7f, d.sides(5), 1, a.coat == Coat::Patches ? a.main : ivory);
        addTube(m, mid, tip, r * 0.7f, 0, d.sides(5), 1, a.coat == Coat::Patches ? a.main : ivory);
      }
      break;
    case Horn::Nose: {
      const Vec3 base = snout + Vec3{0, a.headSize * 0.3f, -a.headLength * 0.1f};
      addTube(m, base, base + Vec3{0, a.hornLength, a.hornLength * 0.35f}, a.headSize * 0.18f, 0, d.sides(6),
              1, ivory);
      addTube(m, base + Vec3{0, 0, -a.headLength * 0.3f},
              base + Vec3{0, a.hornLength * 0.45f, -a.headLength * 0.2f}, a.headSize * 0.12f, 0, d.sides(6),
              1, ivory);
      break;
    }
    case Horn::Tusks:
      for (float sx : {-1.0f, 1.0f}) {
        const Vec3 base = snout + Vec3{sx * a.headSize * 0.3f, -a.headSize * 0.2f, -a.headLength * 0.1f};
        addTube(m, base, base + Vec3{sx * a.hornLength * 0.1f, a.hornLength * 0.15f, a.hornLength},
                a.headSize * 0.07f, 0, d.sides(5), 1, ivory);
      }
      break;
  }
}

}  // namespace

MeshData bodyMesh(const BodyLook& look, BodyDetail detail) {
  const Division d{detail != BodyDetail::Near, detail == BodyDetail::Outline};
  // Built at scale 1 and scaled at the end; the skeleton of the unscaled look
  // places the joints.
  BodyLook a = look;
  a.scale = 1;
  const Skeleton s = skeletonOf(a);
  const auto joint = [&](Bone b) { return s.joint[static_cast<std::size_t>(b)]; };
  MeshData m;
  Fasten fasten{m};
  const PaintContext ctx{&a, a.legLength + a.bodyHeight * 0.28f};
  const bool patterned = a.coat == Coat::Stripes || a.coat == Coat::Patches || a.coat == Coat::Spots;
  const FacePaint limbPaint = patterned ? coatPaint : mainPaint;
  const Color head = a.coat == Coat::Wool ? a.second : a.main;
  const float torsoY = a.legLength + a.bodyHeight / 2;
  const float halfL = a.bodyLength / 2;

  // The torso in two overlapping halves, so the spine can bend between them;
  // wool is lumpier and rounder.
  const int rings = d.rings(a.coat == Coat::Wool ? 7 : 5);
  for (const Bone half : {Bone::Body, Bone::Chest}) {
    const float sz = half == Bone::Body ? -1.0f : 1.0f;
    addEllipsoid(m, {0, torsoY, sz * halfL * 0.36f}, {a.bodyWidth / 2, a.bodyHeight / 2, halfL * 0.66f},
                 rings, d.outline ? 4 : d.sides(9) + (d.far ? 2 : 0), a.main, coatPaint, &ctx);
    if (a.coat == Coat::Wool && !d.far) {
      Rng rng{half == Bone::Body ? 0x5eedu : 0xf00du};
      for (int i = 0; i < 3; ++i)
        addEllipsoid(m,
                     {rng.range(-0.5f, 0.5f) * a.bodyWidth * 0.6f, torsoY + rng.range(0, 0.4f) * a.bodyHeight,
                      sz * rng.range(0.1f, 0.8f) * halfL},
                     Vec3{1, 1, 1} * (a.bodyHeight * 0.32f), 3, 6, a.main);
    }
    fasten(half);
  }

  // Legs in two segments, with hooves or paws at the foot.
  for (int i = 0; i < 4; ++i) {
    const auto upper = static_cast<Bone>(static_cast<int>(Bone::LegFL) + i * 2);
    const auto lower = static_cast<Bone>(static_cast<int>(upper) + 1);
    const Vec3 hip = joint(upper), knee = joint(lower), foot = s.foot[static_cast<std::size_t>(i)];
    const Vec3 ankle{foot.x, a.legRadius * 0.6f, foot.z};
    // The outline's leg is one straight piece, hip to ground.
    addTube(m, hip, d.outline ? ankle : knee, a.legRadius * 1.15f, a.legRadius * 0.9f, d.sides(5),
            d.segments(patterned ? 2 : 1), a.main, limbPaint, &ctx);
    fasten(upper);
    if (d.outline) continue;
    // Far away the lower leg reaches the ground itself, hoof and all.
    addTube(m, knee, d.far ? foot : ankle, a.legRadius * 0.9f, a.legRadius * 0.8f, d.sides(5),
            d.segments(patterned ? 2 : 1), a.main, limbPaint, &ctx);
    if (!d.far) addTube(m, ankle, foot, a.legRadius * 0.85f, a.legRadius * 0.95f, 5, 1, a.hoof);
    fasten(lower);
  }

  // Neck, and a mane round it.
  const Vec3 shoulder = joint(Bone::Neck), neckEnd = joint(Bone::Head);
  addTube(m, shoulder, neckEnd, a.headSize * 0.55f, a.headSize * 0.42f, d.sides(7),
          d.segments(patterned ? 6 : 1), head, limbPaint, &ctx);
  if (a.mane && !d.outline)
    addEllipsoid(m, lerp(shoulder, neckEnd, 0.35f) + Vec3{0, a.bodyHeight * 0.05f, 0},
                 {a.bodyWidth * 0.62f, a.bodyHeight * 0.6f, a.bodyLength * 0.18f}, d.rings(4), d.sides(8),
                 a.second);
  fasten(Bone::Neck);

  // Head, ears, horns and trunk.
  const Vec3 headCentre = neckEnd + Vec3{0, 0, a.headLength * 0.35f};
  addEllipsoid(m, headCentre + Vec3{0, a.headSize * 0.08f, 0},
               {a.headSize / 2, a.headSize * 0.42f, a.headLength / 2}, d.rings(4), d.outline ? 4 : d.sides(7),
               head, a.coat == Coat::Stripes ? coatPaint : nullptr, &ctx);
  const Vec3 snout = headCentre + Vec3{0, -a.headSize * 0.1f, a.headLength * 0.45f};
  if (a.earSize > 0 && !d.outline)
    for (float sx : {-1.0f, 1.0f}) {
      const Vec3 base = headCentre + Vec3{sx * a.headSize * 0.3f, a.headSize * 0.35f, -a.headLength * 0.2f};
      const Vec3 tip = base + Vec3{sx * a.earSize * 0.5f, a.earSize, -a.earSize * 0.2f};
      addTube(m, base, tip, a.earSize * 0.3f, 0, d.sides(4), 1, head);
    }
  if (!d.outline) addHorns(m, a, headCentre, snout, d);
  if (a.trunkLength > 0 && !d.outline) {
    const Vec3 root = snout + Vec3{0, 0, -a.headLength * 0.05f};
    const Vec3 bend = root + Vec3{0, -a.trunkLength * 0.55f, a.trunkLength * 0.25f};
    addTube(m, root, bend, a.headSize * 0.2f, a.headSize * 0.14f, d.sides(6), 1, head);
    addTube(m, bend, bend + Vec3{0, -a.trunkLength * 0.4f, a.trunkLength * 0.05f}, a.headSize * 0.14f,
            a.headSize * 0.1f, d.sides(6), 1, head);
  }
  fasten(Bone::Head);
  // The lower jaw, under the front of the head, hinged behind.
  const Vec3 hinge = joint(Bone::Jaw);
  if (!d.outline)
    addTube(m, hinge, snout + Vec3{0, -a.headSize * 0.22f, 0}, a.headSize * 0.26f, a.headSize * 0.16f,
            d.sides(5), 1, mix(head, a.second, 0.4f));
  fasten(Bone::Jaw);

  // Tail in two segments: thick and long for a splayed body, a tuft otherwise.
  if (a.tailLength > 0 && (a.sprawled || !d.outline)) {
    const Vec3 root = joint(Bone::Tail), mid = joint(Bone::TailTip);
    const Vec3 tip = root + (mid - root) * 2;
    const float r = a.sprawled ? a.bodyHeight * 0.45f : std::max(a.legRadius * 0.6f, a.tailLength * 0.08f);
    const float rm = a.sprawled ? r * 0.5f : r * 0.7f;
    addTube(m, root, mid, r, rm, d.sides(6), d.segments(a.coat == Coat::Stripes ? 2 : 1), a.main, limbPaint,
            &ctx);
    fasten(Bone::Tail);
    addTube(m, mid, tip, rm, a.sprawled ? 0 : r * 0.4f, d.sides(6),
            d.segments(a.coat == Coat::Stripes ? 2 : 1), a.main, limbPaint, &ctx);
    fasten(Bone::TailTip);
  }

  if (look.scale != 1)
    for (Vec3& p : m.positions) p = p * look.scale;
  return m;
}

}  // namespace prowl
