/*
 * Works out why the hunt ended and writes the words to the card's labels. onStart gathers the
 * player and the crocodiles. While play goes on, onFrame only notes the time of the latest bite;
 * on the first frame that finds GameOver raised, it picks a cause from the player's bars and
 * passes it to tell. That sets cause_, which makes later frames return at once, so the first
 * verdict stands.
 */
#include "game/flow/game_over_cause.h"

#include "game/animals/animal_controller.h"
#include "game/flow/flow_state.h"
#include "game/frontend/icons.h"
#include "game/player/player_controller.h"
#include "platform/core/engine.h"

namespace prowl {
namespace {
// Within the crocodile's reach, with some slack for the step it takes
// between the bite and this frame.
constexpr float kBiteReach = 5;
}  // namespace

CauseWords causeWords(DeathCause cause) {
  switch (cause) {
    case DeathCause::Bite:
      return {"A crocodile's bite killed you", icon::kWarning,
              "Drink where no crocodile lurks, and leave when one comes."};
    case DeathCause::Thirst:
      return {"You died of thirst", icon::kDrop, "Drink at the water before the water bar runs dry."};
    case DeathCause::Hunger:
      return {"You starved", icon::kMeat, "Eat what you kill: every kill fills the hunger bar."};
    case DeathCause::Strength:
      return {"Your strength gave out", icon::kHeart, "Kills and water heal you; stay out of deep water."};
    case DeathCause::Unknown:
      return {"Your hunt ended here", icon::kPaw, "Watch your three bars: none may run dry."};
    case DeathCause::None:
      break;
  }
  return {"", "", ""};
}

void GameOverCause::onStart() {
  Scene& scene = engine().scene();
  if (SceneObject* p = scene.findWithTag("target")) player_ = p->find<PlayerController>();
  for (SceneObject* o : scene.findAllWithTag("waterAnimal"))
    if (auto* a = o->find<AnimalController>()) crocodiles_.emplace_back(a);
}

// Needs both the attack flag and nearness: an attacking crocodile 6 units away is not biting the
// player, one at exactly 5 is.
bool GameOverCause::crocodileBiting() const {
  const PlayerController* p = player_.tryGet();
  if (!p) return false;
  const Vec3 at = p->transform().position();
  for (const Ref<AnimalController>& c : crocodiles_) {
    const AnimalController* a = c.tryGet();
    if (!a || !a->enabled() || !a->waterAnimalAttack) continue;
    if ((a->transform().position() - at).length() <= kBiteReach) return true;
  }
  return false;
}

void GameOverCause::onFrame() {
  if (cause_ != DeathCause::None) return;
  if (!flowState(engine()).gameOver) {
    // Noted during play because the crocodile may have let go by the time the game ends. A bite
    // last seen at 40 s still counts at 42.5 s (2.5 <= 3), but not at 43.5 s.
    if (crocodileBiting()) lastBite_ = engine().clock().sinceLevelLoad();
    return;
  }
  DeathCause cause = DeathCause::Unknown;
  // Without a player the cause stays Unknown. The order of the tests settles ties: with water and
  // health both empty, a recent bite gives Bite, otherwise the answer is Thirst.
  if (const PlayerController* p = player_.tryGet()) {
    const bool bitten =
        engine().clock().sinceLevelLoad() - lastBite_ <= kBiteMemorySeconds || crocodileBiting();
    if (p->healthLevelValue <= 0 && bitten)
      cause = DeathCause::Bite;
    else if (p->waterLevelValue <= 0)
      cause = DeathCause::Thirst;
    else if (p->hungerLevelValue <= 0)
      cause = DeathCause::Hunger;
    else if (p->healthLevelValue <= 0)
      cause = DeathCause::Strength;
  }
  tell(cause);
}

// The cause is recorded first and absent labels are skipped, so cause() answers even when no text
// can be shown.
void GameOverCause::tell(DeathCause cause) {
  cause_ = cause;
  const CauseWords w = causeWords(cause);
  if (TextLabel* own = object().find<TextLabel>()) own->text = w.title;
  if (TextLabel* i = icon.tryGet()) i->text = w.icon;
  if (TextLabel* h = hint.tryGet()) h->text = w.hint;
}

}  // namespace prowl
