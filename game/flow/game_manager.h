// The flow of one level: turns the escape key (or the window left for
// another app or tab) and the game-state flags into what the player sees.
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

#include "game/flow/level_menu_actions.h"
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

  Ref<Menu> levelClearedMenu{"Levelclear_menu"};
  Ref<Menu> pauseMenu{"Pause_Menu"};
  Ref<Menu> gameOverMenu{"GameOver_Menu"};
  Ref<Menu> gameplayMenu{"gameplaymenu"};
  Ref<GroupSwitches> gameplayCanvas{"gamePlayCan"};
  Ref<LevelMenuActions> menuActions{"Manager"};

  void pause();
  void hideGameplayCanvas();
  void showGameplayCanvas();
  void selectHighQuality();
  void selectMediumQuality();
  void selectLowQuality();

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<GameManager>& c) {
    c.field("Levelclear_menu", &GameManager::levelClearedMenu)
        .field("Pause_Menu", &GameManager::pauseMenu)
        .field("GameOver_Menu", &GameManager::gameOverMenu)
        .field("gameplaymenu", &GameManager::gameplayMenu)
        .field("gamePlayCan", &GameManager::gameplayCanvas)
        .field("Manager", &GameManager::menuActions)
        .method("gamepause", &GameManager::pause)
        .method("gamePlayCanvasDisable", &GameManager::hideGameplayCanvas)
        .method("gamePlayCanvasEnable", &GameManager::showGameplayCanvas)
        .method("High_Quality", &GameManager::selectHighQuality)
        .method("Med_Quality", &GameManager::selectMediumQuality)
        .method("Low_Quality", &GameManager::selectLowQuality);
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
