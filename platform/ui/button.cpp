#include "platform/ui/button.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/group_switches.h"

namespace prowl {

std::string Button::refusal() const {
  if (!object().activeInHierarchy()) return "its object is inactive";
  if (!enabled()) return "the button is disabled";
  if (!interactable) return "the button is not interactable";
  if (const GroupSwitches* g = GroupSwitches::inputStopAt(object())) {
    const char* what = g->interactable() ? "does not take input" : "is not interactable";
    return "the group on \"" + g->object().path() + "\" " + what;
  }
  // Only a live button can reach the engine that runs its bindings.
  if (!object().engine()) return "its scene is not running";
  return {};
}

bool Button::acceptsClicks() const {
  return object().activeInHierarchy() && enabled() && interactable && !GroupSwitches::inputStopAt(object()) &&
         object().engine();
}

bool Button::click() {
  if (std::string why = refusal(); !why.empty()) {
    Log::warn("button \"" + object().path() + "\" refused a click: " + why);
    return false;
  }
  for (SceneObject* o = &object(); o; o = o->parent())
    if (PressListener* l = o->find<PressListener>()) {
      l->pressed(*this);
      break;
    }
  Engine& e = engine();
  // By index: a binding may change this list (a panel rewiring its buttons).
  for (std::size_t i = 0; i < onClick.size(); ++i) e.call(onClick[i]);
  return true;
}

}  // namespace prowl
