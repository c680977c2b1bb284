#include "game/flow/game_manager.h"

#include "game/flow/flow_state.h"
#include "game/frontend/quality_presets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "platform/services/advert_service.h"

namespace prowl {

namespace {
constexpr int kHighQuality = 2;
constexpr int kMediumQuality = 1;
constexpr int kLowQuality = 0;
}  // namespace

void GameManager::onStart() {
  Engine& e = engine();
  e.clock().setScale(1);
  FlowState& flags = flowState(e);
  flags.gameOver = false;
  flags.levelCleared = false;
  flags.gamePaused = false;
  PreferenceStore& prefs = e.prefs();
  prefs.set("Pause", 0);
  prefs.set("LevelClear", 0);
  prefs.set("GameOver", 0);
  prefs.set("RewardVideo", 0);
  prefs.set("Load", 0);
  LevelClearedOnce = true;
  GameOverOnce = true;
  flags.pauseOnce = true;
  flags.levelCleared = false;
  // Loaded while the player was in another app or tab: it waits for them.
  if (e.input().away()) pause();
}

void GameManager::onFrame() {
  FlowState& flags = flowState(engine());
  const Input& in = engine().input();
  // A player who switches to another app or tab comes back to a paused
  // level, not to a predator eaten while away.
  if (in.keyDown(key::Escape) || in.focusLost()) {
    // Whatever else is going on: during game over this freezes time without
    // a pause panel, since game over outranks the pause below.
    pause();
  }
  if (flags.gameOver) {
    gameOverFrame();
  } else if (flags.levelCleared) {
    levelClearedFrame();
  } else if (flags.gamePaused) {
    pausedFrame();
  }
}

void GameManager::gameOverFrame() {
  hideGameplayCanvas();
  if (!GameOverOnce) return;
  Engine& e = engine();
  e.listener().setMasterVolume(0);
  menuActions->openMenu(gameOverMenu);
  menuActions->closeMenu(gameplayMenu);
  Log::info("gameisover");
  GameOverOnce = false;
  e.prefs().set("GameOver", 1);
  hideGameplayCanvas();
  showAdvertIfReady();
}

void GameManager::levelClearedFrame() {
  hideGameplayCanvas();
  if (!LevelClearedOnce) return;
  Engine& e = engine();
  showAdvertIfReady();
  e.listener().setMasterVolume(0);
  Log::info("Inside level cleared");
  // Progress only ever grows: replaying an earlier mission stores nothing,
  // and the stored value is the one compared, so another copy of the game
  // that went further meanwhile keeps its progress.
  if (e.prefs().raise("levelscleared", e.scene().buildIndex())) e.prefs().set("LevelClear", 1);
  e.input().setPointerVisible(true);
  e.input().setPointerLocked(false);
  menuActions->openMenu(levelClearedMenu);
  menuActions->closeMenu(gameplayMenu);
  e.clock().setScale(kFrozenTimeScale);
  LevelClearedOnce = false;
}

void GameManager::pausedFrame() {
  // Repeated on every paused frame, so the pause holds until a menu action
  // lowers GamePaused.
  Engine& e = engine();
  e.input().setPointerVisible(true);
  e.input().setPointerLocked(false);
  menuActions->openMenu(pauseMenu);
  menuActions->closeMenu(gameplayMenu);
  e.clock().setScale(kFrozenTimeScale);
  e.listener().setMasterVolume(0);
  hideGameplayCanvas();
  FlowState& flags = flowState(e);
  if (!flags.pauseOnce) return;
  showAdvertIfReady();
  Log::info("Pause");
  flags.pauseOnce = false;
  e.prefs().set("Pause", 1);
}

void GameManager::showAdvertIfReady() {
  // A game without the advert service has no advert ready.
  AdvertService* adverts = engine().system<AdvertService>();
  if (adverts && adverts->ready()) adverts->show();
}

void GameManager::pause() {
  engine().clock().setScale(kFrozenTimeScale);
  flowState(engine()).gamePaused = true;
}

void GameManager::hideGameplayCanvas() {
  GroupSwitches& canvas = *gameplayCanvas;
  canvas.setAlpha(0);
  canvas.setBlocksInput(false);
  canvas.setInteractable(false);
}

void GameManager::showGameplayCanvas() {
  GroupSwitches& canvas = *gameplayCanvas;
  canvas.setAlpha(1);
  canvas.setBlocksInput(true);
  canvas.setInteractable(true);
}

void GameManager::selectHighQuality() { chooseQuality(engine(), kHighQuality); }
void GameManager::selectMediumQuality() { chooseQuality(engine(), kMediumQuality); }
void GameManager::selectLowQuality() { chooseQuality(engine(), kLowQuality); }

}  // namespace prowl
