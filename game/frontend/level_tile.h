// One mission's tile in the level select: locked (dim, a padlock), cleared (a
// tick) or the next mission to play (bright, slowly pulsing), from the stored
// "levelscleared": mission N is open while that is at least N, and cleared
// once it is above N (clearing mission N stores N + 1). Mission 1 is always
// open.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

namespace prowl {

enum class TileState { Locked, Cleared, Next };

// The state of mission `mission` for a stored "levelscleared" value.
[[nodiscard]] TileState tileStateFor(int mission, int levelsCleared);

class LevelTile : public Component {
 public:
  int mission = 1;
  Ref<TextLabel> icon{"icon"};
  Ref<TextLabel> number{"number"};

  [[nodiscard]] TileState state() const { return state_; }

  void onStart() override;
  // Reads the store, and pulses the next mission's tile.
  void onFrame() override;

  static void describe(ClassBuilder<LevelTile>& c) {
    c.field("mission", &LevelTile::mission)
        .field("icon", &LevelTile::icon)
        .field("number", &LevelTile::number);
  }

 private:
  void show(TileState s);
  TileState state_ = TileState::Locked;
  bool shown_ = false;
};

}  // namespace prowl
