// The mission's goal on the HUD: "Stag 0/1" for each species the level asks
// for (decoys are not listed; a cap reads "Sheep 0 max 2"), a pop of the text and a sound when a count
// rises, and a banner when every goal holds. It marks the minimap: the prey
// the level still asks for as guides in one colour and shape (a diamond,
// larger), other animals in a second (dots), crocodiles in the danger colour
// and a third shape (triangles), so the marks differ without colour too. A
// species whose count reaches its goal becomes an other animal from then on.
//
// Two goals share a line; the card grows downwards by `lineHeight` for
// each further line, so long missions stay readable.
//
// It only reads the kill counters. Their own labels (the level's `tally`
// canvas, "Counters") stay as the kill step writes them, in the run dump,
// but are not drawn: the card says the same with the goal beside it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "game/animals/level_objectives.h"
#include "platform/core/class_registry.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/text_label.h"

namespace prowl {

// A species' word on the HUD ("Stag", "Hyena"); empty for Kill::None.
[[nodiscard]] std::string_view killWord(Kill k);

// The species a level asks for, in words: "Stag", "Zebra, stag".
[[nodiscard]] std::string preyInWords(const LevelObjective& level);

class ObjectiveCard : public Component {
 public:
  Ref<TextLabel> label{"label"};
  Ref<SceneObject> banner{"banner"};
  std::string tally = "Counters";
  float bannerSeconds = 3;
  float lineHeight = 30;
  float popScale = 1.35f;
  float popSeconds = 0.35f;
  std::string popSound;  // content-relative WAV files; empty plays nothing
  std::string metSound;
  Color targetColor{1, 0.82f, 0.2f, 1};
  Color decoyColor{0.75f, 0.8f, 0.85f, 0.9f};
  Color dangerColor{0.95f, 0.2f, 0.15f, 1};
  std::string targetShape = "diamond";
  std::string decoyShape = "disc";
  std::string dangerShape = "triangle";
  float targetSize = 1.7f;  // the prey's marks
  float decoySize = 1;      // the others'

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<ObjectiveCard>& c) {
    c.field("label", &ObjectiveCard::label)
        .field("banner", &ObjectiveCard::banner)
        .field("tally", &ObjectiveCard::tally)
        .field("bannerSeconds", &ObjectiveCard::bannerSeconds)
        .field("lineHeight", &ObjectiveCard::lineHeight)
        .field("popScale", &ObjectiveCard::popScale)
        .field("popSeconds", &ObjectiveCard::popSeconds)
        .field("popSound", &ObjectiveCard::popSound)
        .field("metSound", &ObjectiveCard::metSound)
        .field("targetColor", &ObjectiveCard::targetColor)
        .field("decoyColor", &ObjectiveCard::decoyColor)
        .field("dangerColor", &ObjectiveCard::dangerColor)
        .field("targetShape", &ObjectiveCard::targetShape)
        .field("decoyShape", &ObjectiveCard::decoyShape)
        .field("dangerShape", &ObjectiveCard::dangerShape)
        .field("targetSize", &ObjectiveCard::targetSize)
        .field("decoySize", &ObjectiveCard::decoySize);
  }

 private:
  void colourMarkers();
  void write();
  void play(const std::string& clip);

  const LevelObjective* level_ = nullptr;
  std::array<int, kKillKinds> shown_{};
  float baseSize_ = 0;
  float pop_ = 0;     // seconds of pop left
  float banner_ = 0;  // seconds of banner left
  bool met_ = false;
};

}  // namespace prowl
