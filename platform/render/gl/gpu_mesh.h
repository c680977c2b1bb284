// A mesh uploaded to the GPU: interleaved position, normal and colour (and a
// bone index for a body's rigid parts) with its triangle indices, and the
// sizes the renderer culls it by.
#pragma once

#include "platform/render/gl/gl.h"
#include "platform/render/mesh/mesh.h"

namespace prowl::gl {

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  float radius = 0;      // of a ball around the mesh origin holding every vertex
  float flatRadius = 0;  // of the circle around the origin's vertical line that holds them from above
  GpuMesh() = default;
  GpuMesh(const GpuMesh&) = delete;
  GpuMesh& operator=(const GpuMesh&) = delete;
  ~GpuMesh();
  // Replaces what the buffers hold (made on first use).
  void upload(const MeshData& m);
};

}  // namespace prowl::gl
