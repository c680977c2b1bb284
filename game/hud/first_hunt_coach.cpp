/*
 * Runs the hint card of one level from start to finish. Each frame first records what the player
 * has achieved, then lets a just-finished hint linger, and only then picks the next one, so a hint
 * already satisfied is never picked. Progress lives in the bits of done_, written to the
 * preferences as each hint is finished; once all are set and the card is hidden, the frame work
 * stops.
 */
#include "game/hud/first_hunt_coach.h"

#include <numeric>

#include "game/animals/kill_counters.h"
#include "game/player/player_controller.h"
#include "platform/anim/animation_state_machine.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/prefs/preference_store.h"

namespace prowl {
namespace {

// Four hints give the mask 15.
constexpr int kAllHints = (1 << FirstHuntCoach::kHints) - 1;

int kills(Engine& engine) {
  const auto& by = killCounters(engine).byKind;
  return std::accumulate(by.begin(), by.end(), 0);
}

}  // namespace

void FirstHuntCoach::onStart() {
  if (card) card->setActive(false);
  // The mask drops stray bits, which would otherwise defeat the comparison with kAllHints. A
  // stored 5 means Follow and Strike are done.
  done_ = engine().prefs().get(key) & kAllHints;
  coaching_ = object().scene().name() == level && done_ != kAllHints;
  if (!coaching_) return;
  if (SceneObject* p = object().scene().findWithTag("target")) player_ = p->find<PlayerController>();
  if (text) text->text.reserve(160);
}

void FirstHuntCoach::skip() {
  done_ = kAllHints;
  engine().prefs().set(key, done_);
  coaching_ = false;
  showing_ = kHints;
  if (card) card->setActive(false);
}

void FirstHuntCoach::finish(int hint) {
  // Conditions such as running hold for many frames; returning here avoids storing again and
  // restarting the hold.
  if (done(hint)) return;
  done_ |= 1 << hint;
  engine().prefs().set(key, done_);
  // A hint finished without being on the card causes no delay.
  if (showing_ == hint) hold_ = doneHold;
}

void FirstHuntCoach::show(int hint) {
  showing_ = hint;
  const std::string* words[kHints] = {&followHint, &runHint, &strikeHint, &drinkHint};
  // kHints means no hint: the index test guards the array, and the old words stay on the hidden
  // card.
  if (hint < kHints && text && text->text != *words[hint]) text->text = *words[hint];
  if (card && card->activeSelf() != (hint < kHints)) card->setActive(hint < kHints);
}

void FirstHuntCoach::onFrame() {
  if (!coaching_) return;
  if (!sight_.looked()) {
    // The first frame, once the objective card has picked the prey.
    sight_.look(object().scene());
    // The baseline makes only kills from here on finish the strike hint.
    killsAtStart_ = kills(engine());
  }
  const float dt = static_cast<float>(engine().clock().frameDelta());
  clock_ += dt;
  PlayerController* pc = player_.tryGet();
  if (!pc) return;

  // What the player has done so far, hint by hint.
  Vec3 prey;
  float metres = 0;
  const bool seen = sight_.nearestPrey(pc->transform().position(), prey, metres);
  const AnimationStateMachine* anim = pc->anim.tryGet();
  const bool running = anim && anim->getBool("runBool");
  // A missing water bar reads as full, so thirst is never announced without one.
  const float water = pc->waterLevel ? pc->waterLevel->fillAmount() : 1;
  if (seen && metres < nearPrey) finish(Follow);
  if (running) finish(RunHint);
  if (pc->attackBool || kills(engine()) > killsAtStart_) finish(Strike);
  if (pc->eatBool) finish(Drink);

  // Returning before show keeps the finished hint on the card; the frame that uses up the hold
  // goes on to choose the next.
  if (hold_ > 0) {
    hold_ -= dt;
    if (hold_ > 0) return;
  }
  // What to tell now: water first, then the hunt in its order.
  int next = kHints;
  if (!done(Drink) && water < thirstyBelow) {
    next = Drink;
  } else if (clock_ >= firstDelay && seen) {
    // At 4 m an undone Strike comes first. At 12 m with Follow and RunHint done, next stays kHints
    // and the card hides.
    if (!done(Strike) && metres < strikeRange)
      next = Strike;
    else if (!done(Follow))
      next = Follow;
    else if (!done(RunHint))
      next = RunHint;
    // The strike hint waits for the prey to come within reach.
  }
  show(next);
  if (done_ == kAllHints && next == kHints) coaching_ = false;
}

}  // namespace prowl
