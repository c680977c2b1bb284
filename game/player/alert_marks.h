// Marks over the animals that have noticed the predator: on the predator's
// object, it copies its mark template (a red "!" floating in the world) once
// for each land animal of the level as the level starts, and every frame
// shows the copy over each live animal that has been alerted and stands
// within `showWithin` units, bobbing gently over its head. The copies are
// made once, so the frames allocate nothing. Like the HUD, the marks go
// while a panel covers the level.
#pragma once

#include <string>
#include <vector>

#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/ui/group_switches.h"

namespace prowl {

class AlertMarks : public Component {
 public:
  // The template, a path under the predator; it stays switched off.
  std::string mark = "AlertMark";
  float showWithin = 45;
  // The HUD, a path under the predator, whose group switches they follow.
  std::string hud = "HUD";
  // Over the top of the animal's body, clear of antlers and ears.
  float above = 1.4f;

  // How many marks show now.
  [[nodiscard]] int shown() const { return shown_; }
  // Whether the animal's mark shows now.
  [[nodiscard]] bool marked(const SceneObject& animal) const;

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<AlertMarks>& c);

 private:
  struct Pair {
    Ref<SceneObject> animal;
    Ref<SceneObject> mark;
  };
  std::vector<Pair> pairs_;
  Ref<GroupSwitches> hud_{"hud"};
  float clock_ = 0;
  int shown_ = 0;
};

void registerAlertMarks();

}  // namespace prowl
