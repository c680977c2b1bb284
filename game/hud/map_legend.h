// The minimap's legend: the first time a level starts, a card beside the
// map shows each kind of mark as the map draws it (same shape, same colour)
// with a word: the mission's prey by name, water, the crocodiles when the
// level has any, and the player's own arrow. It stays for `seconds` of
// shown HUD, then goes. The stored key `key` (ours, none of the designed
// ones) keeps the set of prey it last named, so it comes again only for a
// mission that hunts other animals than the one before.
//
// It copies each mark from the map's markers on its first frame, so the
// legend always matches what the objective card and the drink prompt set.
#pragma once

#include <string>

#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/ui/image.h"
#include "platform/ui/minimap_view.h"
#include "platform/ui/text_label.h"

namespace prowl {

class MapLegend : public Component {
 public:
  Ref<SceneObject> card{"card"};
  Ref<MinimapView> map{"map"};
  Ref<Image> preyMark{"preyMark"};
  Ref<TextLabel> preyWord{"preyWord"};
  Ref<Image> waterMark{"waterMark"};
  Ref<SceneObject> dangerRow{"dangerRow"};
  Ref<Image> dangerMark{"dangerMark"};
  Ref<Image> youMark{"youMark"};
  std::string key = "MapLegendShown";
  float seconds = 12;

  void onFrame() override;

  static void describe(ClassBuilder<MapLegend>& c) {
    c.field("card", &MapLegend::card)
        .field("map", &MapLegend::map)
        .field("preyMark", &MapLegend::preyMark)
        .field("preyWord", &MapLegend::preyWord)
        .field("waterMark", &MapLegend::waterMark)
        .field("dangerRow", &MapLegend::dangerRow)
        .field("dangerMark", &MapLegend::dangerMark)
        .field("youMark", &MapLegend::youMark)
        .field("key", &MapLegend::key)
        .field("seconds", &MapLegend::seconds);
  }

 private:
  void begin();
  enum class Stage { Waiting, Showing, Done };
  Stage stage_ = Stage::Waiting;
  float left_ = 0;
  int preySet_ = 0;
};

}  // namespace prowl
