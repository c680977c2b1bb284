// Coaching for the first hunt: in the level `level` (mission 1) short hints
// on a card, one at a time, tied to what the player does:
//
//   hint    shows while                               done when
//   follow  from `firstDelay` s in                    the prey is within `nearPrey` m
//   run     after follow                              the animal runs ("runBool")
//   strike  the prey is within `strikeRange` m        an attack starts, or a kill is counted
//   drink   water below `thirstyBelow` (first of all) the animal drinks
//
// A hint that is done is stored as done under `key` (a bit per hint; a key
// of ours, none of the designed ones), so each is taught once per preference
// store; `skip` (the card's Skip button) stores every hint as done and ends
// the coaching. A hint that is done in passing (the animal ran before it was
// told to) never shows. The card is a plain object shown and hidden: the
// coach never touches the time scale, the game-state flags or any panel.
#pragma once

#include <array>
#include <string>

#include "game/hud/hud_sight.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

namespace prowl {

class PlayerController;

class FirstHuntCoach : public Component {
 public:
  enum Hint { Follow, RunHint, Strike, Drink, kHints };

  std::string level = "Level01";
  std::string key = "FirstHuntHints";
  Ref<SceneObject> card{"card"};
  Ref<TextLabel> text{"text"};
  float firstDelay = 1.5f;  // seconds into the level before the first hint
  float nearPrey = 25;      // metres
  float strikeRange = 5;    // metres
  float thirstyBelow = 0.5f;
  float doneHold = 0.8f;  // seconds a finished hint stays before the next may show
  std::string followHint = "\uF140  Go for the stag: the \u25C6 on the map, or the gold arrow at the edge";
  std::string runHint = "\uF050  It will bolt: press Run, steer at it, run alongside";
  std::string strikeHint = "\uF1B0  Press Attack when the ring under it turns gold";
  std::string drinkHint = "\uF043  Thirsty: follow the blue arrow, then press Drink";

  // Stores every hint as done and hides the card for good.
  void skip();
  // The hint on the card now, or kHints when none is.
  [[nodiscard]] int showing() const { return showing_; }

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<FirstHuntCoach>& c) {
    c.field("level", &FirstHuntCoach::level)
        .field("key", &FirstHuntCoach::key)
        .field("card", &FirstHuntCoach::card)
        .field("text", &FirstHuntCoach::text)
        .field("firstDelay", &FirstHuntCoach::firstDelay)
        .field("nearPrey", &FirstHuntCoach::nearPrey)
        .field("strikeRange", &FirstHuntCoach::strikeRange)
        .field("thirstyBelow", &FirstHuntCoach::thirstyBelow)
        .field("doneHold", &FirstHuntCoach::doneHold)
        .field("followHint", &FirstHuntCoach::followHint)
        .field("runHint", &FirstHuntCoach::runHint)
        .field("strikeHint", &FirstHuntCoach::strikeHint)
        .field("drinkHint", &FirstHuntCoach::drinkHint)
        .method("skip", &FirstHuntCoach::skip);
  }

 private:
  void finish(int hint);
  void show(int hint);
  [[nodiscard]] bool done(int hint) const { return (done_ & (1 << hint)) != 0; }

  bool coaching_ = false;
  int done_ = 0;
  int showing_ = kHints;
  int killsAtStart_ = 0;
  float clock_ = 0;
  float hold_ = 0;
  HudSight sight_;
  Ref<PlayerController> player_{"player"};
};

}  // namespace prowl
