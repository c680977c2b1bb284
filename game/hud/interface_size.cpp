/*
 * Puts a button's step into force and stores it, restores the stored step on request, and has each
 * button read the engine's choice every frame, so the buttons need no word from each other.
 */
#include "game/hud/interface_size.h"

#include "platform/core/engine.h"
#include "platform/core/interface_scale.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_router.h"

namespace prowl {

void restoreInterfaceSize(Engine& engine) {
  // Steps -1, 0 and 1 are stored as 1, 2 and 3; a value of 0 or less leaves the choice alone.
  if (const int kept = engine.prefs().get(kInterfaceSizeKey); kept > 0)
    engine.interfaceScale().setChoice(kept - 2);
}

void InterfaceSizeChoice::choose() {
  InterfaceScale& sizing = engine().interfaceScale();
  sizing.setChoice(step);
  // Stores the choice the scale reports, not the step asked for.
  engine().prefs().set(kInterfaceSizeKey, sizing.choice() + 2);
}

void InterfaceSizeChoice::onStart() {
  if (const Image* face = object().find<Image>()) own_ = face->color;
}

void InterfaceSizeChoice::onFrame() {
  const InterfaceScale& sizing = engine().interfaceScale();
  const bool chosen = sizing.choice() == step;
  if (Image* face = object().find<Image>()) face->color = chosen ? chosenColor : own_;
  // Without a screen to measure, every choice stays open.
  const PointerRouter* router = engine().system<PointerRouter>();
  if (Button* b = object().find<Button>(); b && router && router->screenHeight() > 0)
    b->setInteractable(chosen || sizing.changes(step, router->screenHeight()));
}

}  // namespace prowl
