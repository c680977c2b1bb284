// Inside the scene-file loader: building a checked plan (scene_plan.h) into a
// detached Scene in bounded shares, so a large level loads across frames.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/core/scene.h"
#include "platform/scene/scene_plan.h"

namespace prowl::scene_read {

// Builds a checked plan into a detached scene, a bounded share per call.
class SceneAssembler {
 public:
  SceneAssembler(Plan& plan, std::unique_ptr<Scene> scene) : plan_(plan), scene_(std::move(scene)) {}
  // Creates up to `budget` more objects with their components; true once all exist.
  bool build(std::size_t budget);
  // Sets the fields of up to `budget` more objects' components; true once all are set.
  bool resolve(std::size_t budget);
  [[nodiscard]] std::size_t objectCount() const { return plan_.objects.size(); }
  [[nodiscard]] std::unique_ptr<Scene> take() { return std::move(scene_); }

 private:
  void setFields(PlanComponent& component);

  Plan& plan_;
  std::unique_ptr<Scene> scene_;
  std::size_t built_ = 0;
  std::size_t resolved_ = 0;
};

}  // namespace prowl::scene_read
