// Detail levels: the named presets (0 lowest) a player picks between. The
// list is a project setting; the renderer reads the current one when it draws.
#pragma once

#include <string>
#include <vector>

namespace prowl {

class DetailLevels {
 public:
  DetailLevels() = default;
  DetailLevels(std::vector<std::string> names, int initial);
  [[nodiscard]] int current() const { return current_; }
  [[nodiscard]] const std::string& currentName() const;
  [[nodiscard]] const std::vector<std::string>& names() const { return names_; }
  // Selects preset `index`; an index outside the list is logged and ignored.
  // `applyExpensiveChanges` asks for changes that need a renderer restart now.
  void select(int index, bool applyExpensiveChanges);
  // How many times expensive changes were applied (the renderer consumes this).
  [[nodiscard]] int expensiveApplications() const { return expensive_; }

 private:
  std::vector<std::string> names_{"Low", "Medium", "High"};
  int current_ = 2;
  int expensive_ = 0;
};

}  // namespace prowl
