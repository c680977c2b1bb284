/*
 * Keeps the preset list non-empty and the current index inside it, so that looking up the current
 * name cannot run past the list.
 */
#include "platform/core/detail_levels.h"

#include "platform/core/log.h"

namespace prowl {

DetailLevels::DetailLevels(std::vector<std::string> names, int initial) : names_(std::move(names)) {
  if (names_.empty()) names_ = {"Default"};
  // An initial index outside the list falls back to preset 0: with three names, 3 and -1 both give
  // 0.
  current_ = initial >= 0 && initial < static_cast<int>(names_.size()) ? initial : 0;
}

const std::string& DetailLevels::currentName() const { return names_[current_]; }

void DetailLevels::select(int index, bool applyExpensiveChanges) {
  if (index < 0 || index >= static_cast<int>(names_.size())) {
    Log::error("quality preset " + std::to_string(index) + " does not exist (0 to " +
               std::to_string(names_.size() - 1) + ")");
    return;
  }
  current_ = index;
  if (applyExpensiveChanges) ++expensive_;
}

}  // namespace prowl
