/*
 * Registers the game-flow components by name, exposes the four flow flags under dotted names, and
 * adds a panel listing to the run dump. registerFlowClasses does the wiring and runs the animation
 * and UI registrations first. It only hands writePanels over; when called, that function walks the
 * running scene and reads each panel's state.
 */
#include "game/flow/flow_classes.h"

#include "game/flow/flow_state.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_over_cause.h"
#include "game/flow/level_menu_actions.h"
#include "game/flow/menu.h"
#include "platform/anim/anim_classes.h"
#include "platform/core/class_registry.h"
#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/report.h"
#include "platform/core/session.h"
#include "platform/ui/group_switches.h"
#include "platform/ui/ui_classes.h"

namespace prowl {
namespace {

void writePanels(JsonWriter& out, Engine& engine) {
  out.beginArray();
  engine.scene().forEach([&](SceneObject& o) {
    for (const auto& c : o.components()) {
      // Components are held by a base type, so a Menu is recognised by the cast; a class derived
      // from Menu would be listed too.
      const auto* menu = dynamic_cast<const Menu*>(c.get());
      if (!menu) continue;
      // Read through the object, not the menu's own references: a panel
      // that was never created has not looked them up yet.
      const auto* machine = o.find<AnimationStateMachine>();
      // A panel without a machine still gets an entry, with isOpen false and an empty state.
      out.beginObject()
          .field("path", o.path())
          .field("isOpen", machine && machine->getBool("isOpen"))
          .field("state", machine ? machine->currentStateName(0) : std::string_view())
          .field("takesInput", o.activeInHierarchy() && GroupSwitches::inputStopAt(o) == nullptr)
          .endObject();
    }
  });
  out.endArray();
}

}  // namespace

void registerFlowClasses() {
  registerAnimationClasses();
  registerUiClasses();
  ClassRegistry::add<Menu>("Menu");
  ClassRegistry::add<LevelMenuActions>("gamplaymanager");
  ClassRegistry::add<GameManager>("GameManager");
  ClassRegistry::add<GameOverCause>("GameOverCause");
  SessionValues::add("GameManager.GameOver", &FlowState::gameOver);
  SessionValues::add("GameManager.LevelCleared", &FlowState::levelCleared);
  SessionValues::add("GameManager.GamePaused", &FlowState::gamePaused);
  SessionValues::add("GameManager.PauseOnce", &FlowState::pauseOnce);
  Report::add("panels", writePanels);
}

}  // namespace prowl
