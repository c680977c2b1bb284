/*
 * Works out what the enabled groups on an object and its ancestors add up to, by one shared upward
 * walk that each query ends as soon as its answer is settled; with no group, alpha is 1 and input
 * gets through.
 */
#include "platform/ui/group_switches.h"

namespace prowl {
namespace {

// Enabled groups on `o` and above it, nearest first, until `visit` says stop.
template <class F>
void forGroupsAbove(const SceneObject& o, F&& visit) {
  for (const SceneObject* p = &o; p; p = p->parent())
    for (const auto& c : p->components())
      if (const auto* g = dynamic_cast<const GroupSwitches*>(c.get()); g && g->enabled())
        if (!visit(*g)) return;
}

}  // namespace

float GroupSwitches::alphaAt(const SceneObject& o) {
  float a = 1;
  forGroupsAbove(o, [&](const GroupSwitches& g) {
    a *= g.alpha();
    return a > 0;
  });
  return a;
}

// The assignment in the visitor doubles as its result, so the walk stops at the first group
// switched off.
bool GroupSwitches::interactableAt(const SceneObject& o) {
  bool on = true;
  forGroupsAbove(o, [&](const GroupSwitches& g) { return on = g.interactable(); });
  return on;
}

bool GroupSwitches::blocksInputAt(const SceneObject& o) {
  bool on = true;
  forGroupsAbove(o, [&](const GroupSwitches& g) { return on = g.blocksInput(); });
  return on;
}

const GroupSwitches* GroupSwitches::inputStopAt(const SceneObject& o) {
  const GroupSwitches* stop = nullptr;
  forGroupsAbove(o, [&](const GroupSwitches& g) {
    if (g.interactable() && g.blocksInput()) return true;
    stop = &g;
    return false;
  });
  return stop;
}

}  // namespace prowl
