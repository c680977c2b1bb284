/*
 * Packs a mesh's vertices into one buffer, describes their layout in a vertex array and measures
 * the mesh's reach from its origin.
 */
#include "platform/render/gl/gpu_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace prowl::gl {

GpuMesh::~GpuMesh() {
  if (ibo) glDeleteBuffers(1, &ibo);
  if (vbo) glDeleteBuffers(1, &vbo);
  if (vao) glDeleteVertexArrays(1, &vao);
}

void GpuMesh::upload(const MeshData& m) {
  // Bones count only when there is one for each vertex. A vertex is then 11 floats (44 bytes)
  // instead of 10 (40 bytes). Normals and colours are read by the same index without a check, so
  // they must be at least as long as the positions.
  const bool boned = m.bones.size() == m.positions.size() && !m.bones.empty();
  const std::size_t floats = boned ? 11 : 10;
  std::vector<float> interleaved;
  interleaved.reserve(m.positions.size() * floats);
  for (std::size_t i = 0; i < m.positions.size(); ++i) {
    const Vec3 p = m.positions[i], n = m.normals[i];
    const Color c = m.colors[i];
    interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b, c.a});
    if (boned) interleaved.push_back(static_cast<float>(m.bones[i]));
  }
  if (!vao) glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  if (!vbo) glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
               interleaved.data(), GL_STATIC_DRAW);
  if (!ibo) glGenBuffers(1, &ibo);
  // The bound vertex array records this binding, so it has to be bound before the index buffer is.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)),
               m.indices.data(), GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(floats * sizeof(float));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
  if (boned) {
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(10 * sizeof(float)));
  } else {
    // An earlier upload may have had bones; left enabled, the attribute would go on reading with
    // the old layout.
    glDisableVertexAttribArray(3);
  }
  glBindVertexArray(0);
  count = static_cast<GLsizei>(m.indices.size());
  // Both are measured from the origin, not the mesh's middle: a vertex at (3, 4, 0) gives a radius
  // of 5 and a flat radius of 3.
  radius = flatRadius = 0;
  for (const Vec3& p : m.positions) {
    radius = std::max(radius, p.length());
    flatRadius = std::max(flatRadius, std::sqrt(p.x * p.x + p.z * p.z));
  }
}

}  // namespace prowl::gl
