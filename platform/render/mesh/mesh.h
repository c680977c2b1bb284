// Triangle meshes for the window's drawing, made from what the levels carry:
// a level has no models, only colliders and names, so the terrain comes from
// its heightfield, water from its volume's top, trees and rocks from their
// capsules and boxes (bodies are in body_mesh.h). Everything here is plain
// data (no GL), so the shapes can be checked without a window.
//
// Meshes are faceted: each triangle has its own three vertices with the
// face's normal and colour, which gives the low-poly look and lets a coat
// pattern (stripes, patches) be painted face by face.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace prowl {

class TerrainCollider;

struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Color> colors;
  std::vector<std::uint32_t> indices;
  // Per vertex, the bone that moves it; empty for a mesh that moves whole.
  std::vector<std::uint8_t> bones;

  [[nodiscard]] std::size_t vertexCount() const { return positions.size(); }
  [[nodiscard]] std::size_t triangleCount() const { return indices.size() / 3; }
  void clear();
  // Appends another mesh, its points moved by `offset`.
  void append(const MeshData& other, Vec3 offset = {});
  // One triangle with its own vertices and the normal cross(b - a, c - a).
  // Seen from the side that normal points to, the corners run clockwise (the
  // frame is left-handed), which is the winding the renderer draws as front.
  void addTriangle(Vec3 a, Vec3 b, Vec3 c, Color color);
  // Lowest and highest point; zeros for an empty mesh.
  [[nodiscard]] Vec3 minCorner() const;
  [[nodiscard]] Vec3 maxCorner() const;
};

// The colour of one face, given the face's centre in the frame the mesh is
// built in, so a pattern runs across all the parts of a body alike.
using FacePaint = Color (*)(Vec3 centre, const void* context);

// Closed primitives, centred on `centre`, appended to `out`, every face
// wound to face outwards.
// An axis-aligned box of full edge lengths `size`.
void addBox(MeshData& out, Vec3 centre, Vec3 size, Color color);
// An ellipsoid of half-axes `radii`, `rings` bands from pole to pole and
// `sides` around y.
void addEllipsoid(MeshData& out, Vec3 centre, Vec3 radii, int rings, int sides, Color color,
                  FacePaint paint = nullptr, const void* context = nullptr);
// A tapered prism from `from` to `to`, of radius `r0` at the start and `r1`
// at the end (0 makes a cone), with `sides` faces and `segments` lengthwise
// bands (so a paint can stripe it).
void addTube(MeshData& out, Vec3 from, Vec3 to, float r0, float r1, int sides, int segments, Color color,
             FacePaint paint = nullptr, const void* context = nullptr);

// The terrain's surface: platform/render/mesh/terrain_mesh.h.

// A flat water sheet of `width` × `depth` at height `top`, centred on
// (centreX, centreZ), finely enough divided to take fog per vertex.
MeshData waterMesh(float centreX, float centreZ, float width, float depth, float top);

// A tree for a standing capsule: a trunk of the capsule's radius up to about
// half its height and a layered crown above; `seed` varies the crown.
MeshData treeMesh(float radius, float height, std::uint32_t seed);
// A rock filling a box of `size`, its corners knocked off; `seed` varies it.
MeshData rockMesh(Vec3 size, std::uint32_t seed);

}  // namespace prowl
