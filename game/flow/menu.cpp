#include "game/flow/menu.h"

namespace prowl {

bool Menu::isOpen() const { return _animator->getBool("isOpen"); }

void Menu::setIsOpen(bool value) { _animator->setBool("isOpen", value); }

void Menu::onCreate() {
  // On creation rather than start: other components open panels from their
  // start hooks, which all run after every creation hook.
  _animator = object().find<AnimationStateMachine>();
  _canvasGroup = object().find<GroupSwitches>();
}

void Menu::onFrame() {
  const bool open = _animator->currentStateName(0) == "Open";
  GroupSwitches& group = *_canvasGroup;
  group.setInteractable(open);
  group.setBlocksInput(open);
}

}  // namespace prowl
