// Switches that a panel sets once for its whole subtree: how opaque it is,
// whether its controls can be used, and whether it takes touches at all.
//
// The effective values inherit down the tree: alpha multiplies (a 0.5 panel
// inside a 0.5 panel shows at 0.25), and interactable and blocksInput are
// off when any group on the object or above it has them off. A disabled
// GroupSwitches component sets nothing, like a switch that is not wired in.
// Reading an effective value walks up the tree; nothing runs per frame.
#pragma once

#include "platform/anim/alpha_target.h"
#include "platform/core/class_registry.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace prowl {

class GroupSwitches : public Component, public AlphaTarget {
 public:
  [[nodiscard]] float alpha() const { return clamp01(alpha_); }
  void setAlpha(float a) { alpha_ = clamp01(a); }
  // A fade track sets the same alpha a scene file or setAlpha does.
  void setAnimatedAlpha(float a) override { setAlpha(a); }
  [[nodiscard]] bool interactable() const { return interactable_; }
  void setInteractable(bool on) { interactable_ = on; }
  // Off lets touches pass through the panel to whatever is below it.
  [[nodiscard]] bool blocksInput() const { return blocksInput_; }
  void setBlocksInput(bool on) { blocksInput_ = on; }

  // The values as they apply to this object's subtree.
  [[nodiscard]] float effectiveAlpha() const { return alphaAt(object()); }
  [[nodiscard]] bool effectiveInteractable() const { return interactableAt(object()); }
  [[nodiscard]] bool effectiveBlocksInput() const { return blocksInputAt(object()); }

  // The same for any object, whether or not it has a group of its own.
  [[nodiscard]] static float alphaAt(const SceneObject& o);
  [[nodiscard]] static bool interactableAt(const SceneObject& o);
  [[nodiscard]] static bool blocksInputAt(const SceneObject& o);
  // The nearest object at or above `o` whose group turns input off (not
  // interactable, or not blocking input); null when input gets through.
  [[nodiscard]] static const GroupSwitches* inputStopAt(const SceneObject& o);

  static void describe(ClassBuilder<GroupSwitches>& c) {
    c.field("alpha", &GroupSwitches::alpha_)
        .field("interactable", &GroupSwitches::interactable_)
        .field("blocksInput", &GroupSwitches::blocksInput_)
        .method("setAlpha", &GroupSwitches::setAlpha)
        .method("setInteractable", &GroupSwitches::setInteractable)
        .method("setBlocksInput", &GroupSwitches::setBlocksInput);
  }

 private:
  // Scene files write these directly, so alpha is clamped when read as well.
  float alpha_ = 1;
  bool interactable_ = true;
  bool blocksInput_ = true;
};

}  // namespace prowl
