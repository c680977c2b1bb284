// The flow of one level: turns the escape key and the game-state flags into
// what the player sees.
//
// The flags (GameOver, LevelCleared, GamePaused, PauseOnce) are the run's,
// in flow_state.h. Each frame the escape key may raise `GamePaused`; then the first raised
// flag of GameOver, LevelCleared, GamePaused is acted on:
//
//   branch         every frame                      once (per level; per pause)
//   game over      canvas hidden                    mute, game-over panel, "gameisover",
//                                                   "GameOver" = 1, advert
//   level cleared  canvas hidden                    advert, mute, "Inside level cleared",
//                                                   progress, pointer freed, panel, freeze
//   paused         pointer freed, pause panel,      advert, "Pause", "Pause" = 1
//                  freeze, mute, canvas hidden
//
// Game over leaves time running. Nothing here lowers an outcome flag except
// the level's start; the in-level menu actions do.
#pragma once

#include "game/flow/gamplaymanager.h"
#include "game/flow/menu.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/ui/group_switches.h"

namespace prowl {

class GameManager : public Component {
 public:
  // The nearest float to 1e-5: slow enough to look stopped, while delayed
  // calls and physics steps still crawl on.
  static constexpr float kFrozenTimeScale = 0.00001f;

  Ref<Menu> Levelclear_menu{"Levelclear_menu"};
  Ref<Menu> Pause_Menu{"Pause_Menu"};
  Ref<Menu> GameOver_Menu{"GameOver_Menu"};
  Ref<Menu> gameplaymenu{"gameplaymenu"};
  Ref<GroupSwitches> gamePlayCan{"gamePlayCan"};
  Ref<gamplaymanager> Manager{"Manager"};

  void gamepause();
  void gamePlayCanvasDisable();
  void gamePlayCanvasEnable();
  void High_Quality();
  void Med_Quality();
  void Low_Quality();

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<GameManager>& c) {
    c.field("Levelclear_menu", &GameManager::Levelclear_menu)
        .field("Pause_Menu", &GameManager::Pause_Menu)
        .field("GameOver_Menu", &GameManager::GameOver_Menu)
        .field("gameplaymenu", &GameManager::gameplaymenu)
        .field("gamePlayCan", &GameManager::gamePlayCan)
        .field("Manager", &GameManager::Manager)
        .method("gamepause", &GameManager::gamepause)
        .method("gamePlayCanvasDisable", &GameManager::gamePlayCanvasDisable)
        .method("gamePlayCanvasEnable", &GameManager::gamePlayCanvasEnable)
        .method("High_Quality", &GameManager::High_Quality)
        .method("Med_Quality", &GameManager::Med_Quality)
        .method("Low_Quality", &GameManager::Low_Quality);
  }

 private:
  void gameOverFrame();
  void levelClearedFrame();
  void pausedFrame();
  void showAdvertIfReady();

  bool LevelClearedOnce = false;
  bool GameOverOnce = false;
};

}  // namespace prowl
