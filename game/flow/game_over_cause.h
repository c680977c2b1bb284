// Why the level was lost, on the game-over card: the label on this object
// names the cause ("You died of thirst"), `icon` shows its glyph and `hint`
// what would have saved the player.
//
// The vitals tell the cause: the first bar found at or below zero when the
// game is over. An empty health bar counts as a crocodile's bite when a
// crocodile was biting within the last few seconds before the end; without
// one, the animal's strength simply gave out. Order when several bars are
// empty: bite, thirst, hunger, strength.
//
// The player is the object tagged "target", the crocodiles those tagged
// "waterAnimal", all looked up once when the level starts.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/ui/text_label.h"

namespace prowl {

class AnimalController;
class PlayerController;

// Unknown: the game ended with every bar above zero (a scene's own binding).
enum class DeathCause { None, Bite, Thirst, Hunger, Strength, Unknown };

struct CauseWords {
  std::string_view title, icon, hint;
};
// What the card says for a cause.
[[nodiscard]] CauseWords causeWords(DeathCause cause);

class GameOverCause : public Component {
 public:
  // A bite this long before the end still counts as the cause.
  static constexpr double kBiteMemorySeconds = 3;

  Ref<TextLabel> icon{"icon"};
  Ref<TextLabel> hint{"hint"};

  [[nodiscard]] DeathCause cause() const { return cause_; }

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<GameOverCause>& c) {
    c.field("icon", &GameOverCause::icon).field("hint", &GameOverCause::hint);
  }

 private:
  [[nodiscard]] bool crocodileBiting() const;
  void tell(DeathCause cause);

  Ref<PlayerController> player_{"player"};
  std::vector<Ref<AnimalController>> crocodiles_;
  double lastBite_ = -1e9;  // scaled seconds
  DeathCause cause_ = DeathCause::None;
};

}  // namespace prowl
