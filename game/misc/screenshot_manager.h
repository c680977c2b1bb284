// Saves a screenshot when L goes down.
#pragma once

#include <string>

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class ScreenshotManager : public Component {
 public:
  int SuperSize = 5;
  std::string FileName;

  void onFrame() override;

  static void describe(ClassBuilder<ScreenshotManager>& c) {
    c.field("SuperSize", &ScreenshotManager::SuperSize).field("FileName", &ScreenshotManager::FileName);
  }
};

}  // namespace prowl
