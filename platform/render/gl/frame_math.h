// The matrices a frame is drawn with: a column-major 4×4 as GL takes it,
// the camera's view and projections, and an object's pose in the world made
// into a model and a normal matrix.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace prowl::gl {

struct Mat4 {
  std::array<float, 16> m{};
  float& at(int row, int col) { return m[static_cast<std::size_t>(col) * 4 + static_cast<std::size_t>(row)]; }
  [[nodiscard]] float at(int row, int col) const {
    return m[static_cast<std::size_t>(col) * 4 + static_cast<std::size_t>(row)];
  }
  static Mat4 identity() {
    Mat4 r;
    for (int i = 0; i < 4; ++i) r.at(i, i) = 1;
    return r;
  }
};

inline Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, col);
      r.at(row, col) = s;
    }
  return r;
}

// A view whose rows are the camera's axes; eye space keeps +z forward, the
// engine's own convention, and the projection below expects exactly that.
inline Mat4 viewMatrix(Vec3 eye, Vec3 right, Vec3 up, Vec3 forward) {
  Mat4 v = Mat4::identity();
  const Vec3 axes[3] = {right, up, forward};
  for (int row = 0; row < 3; ++row) {
    v.at(row, 0) = axes[row].x;
    v.at(row, 1) = axes[row].y;
    v.at(row, 2) = axes[row].z;
    v.at(row, 3) = -dot(axes[row], eye);
  }
  return v;
}

inline Mat4 perspective(float fovYDeg, float aspect, float nearZ, float farZ) {
  const float f = 1.0f / std::tan(fovYDeg * kDegToRad / 2);
  Mat4 p;
  p.at(0, 0) = f / aspect;
  p.at(1, 1) = f;
  p.at(2, 2) = (farZ + nearZ) / (farZ - nearZ);
  p.at(2, 3) = -2 * farZ * nearZ / (farZ - nearZ);
  p.at(3, 2) = 1;
  return p;
}

inline Mat4 ortho(float halfWidth, float halfDepth) {
  Mat4 p = Mat4::identity();
  p.at(0, 0) = 1 / halfWidth;
  p.at(1, 1) = 1 / halfWidth;
  p.at(2, 2) = 1 / halfDepth;
  return p;
}

// Where an object stands in the world: its own place and turn (transforms
// keep those in world terms) and the product of its ancestors' scales.
struct Pose {
  Vec3 position;
  Quat rotation;
  Vec3 scale = Vec3::one();
};

inline Pose worldPose(const SceneObject& o) {
  Pose p{o.transform().position(), o.transform().rotation(), o.transform().localScale()};
  for (const SceneObject* a = o.parent(); a; a = a->parent()) {
    const Vec3 s = a->transform().localScale();
    p.scale = {p.scale.x * s.x, p.scale.y * s.y, p.scale.z * s.z};
  }
  return p;
}

// The pose's matrix with the mesh's origin at `offset` in the object's frame.
inline Mat4 modelMatrix(const Pose& p, Vec3 offset) {
  Mat4 m = Mat4::identity();
  const Vec3 cols[3] = {p.rotation.rotate(Vec3::right()) * p.scale.x,
                        p.rotation.rotate(Vec3::up()) * p.scale.y,
                        p.rotation.rotate(Vec3::forward()) * p.scale.z};
  for (int c = 0; c < 3; ++c) {
    m.at(0, c) = cols[c].x;
    m.at(1, c) = cols[c].y;
    m.at(2, c) = cols[c].z;
  }
  const Vec3 t = p.position + cols[0] * offset.x + cols[1] * offset.y + cols[2] * offset.z;
  m.at(0, 3) = t.x;
  m.at(1, 3) = t.y;
  m.at(2, 3) = t.z;
  return m;
}

// The inverse transpose of rotation × scale, for normals.
inline std::array<float, 9> normalMatrix(const Pose& p) {
  const auto inv = [](float s) { return std::fabs(s) > 1e-6f ? 1 / s : 0.0f; };
  const Vec3 cols[3] = {p.rotation.rotate(Vec3::right()) * inv(p.scale.x),
                        p.rotation.rotate(Vec3::up()) * inv(p.scale.y),
                        p.rotation.rotate(Vec3::forward()) * inv(p.scale.z)};
  return {cols[0].x, cols[0].y, cols[0].z, cols[1].x, cols[1].y, cols[1].z, cols[2].x, cols[2].y, cols[2].z};
}

// A point taken through the matrix.
inline Vec3 transformPoint(const Mat4& m, Vec3 p) {
  return {m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3),
          m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3),
          m.at(2, 0) * p.x + m.at(2, 1) * p.y + m.at(2, 2) * p.z + m.at(2, 3)};
}

}  // namespace prowl::gl
