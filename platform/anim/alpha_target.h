// What an alpha track drives: a component that fades its object's subtree
// (the UI's group switches). Kept to one call so the animation module needs
// nothing from the UI module, and any fading component can take part.
#pragma once

namespace prowl {

class AlphaTarget {
 public:
  virtual ~AlphaTarget() = default;
  // Called every animation update while a track drives the object; the value
  // is already clamped to 0..1.
  virtual void setAnimatedAlpha(float alpha) = 0;
};

}  // namespace prowl
