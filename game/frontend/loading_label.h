// What the three loading labels share: each shows one load handle's progress
// as the fill of the image on its own object and as a whole percentage in
// the label `_MyText` ("0%" to "100%", rounded down). The classes differ only in the
// handle they watch; a handle that is still none leaves both alone.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/ui/text_label.h"

namespace prowl {

class LoadHandle;

class LoadingLabel : public Component {
 public:
  Ref<TextLabel> percentText{"_MyText"};

  void onCreate() override;
  void onFrame() override;

 protected:
  // The handle shown, kept in the run's session; null while there is none.
  [[nodiscard]] virtual const LoadHandle* watched() = 0;

  template <class C>
  static void describeLabel(ClassBuilder<C>& c) {
    c.field("_MyText", static_cast<Ref<TextLabel> C::*>(&LoadingLabel::percentText));
  }
};

}  // namespace prowl
