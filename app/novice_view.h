// What the novice player has to go on: one look at the screen, as plain
// numbers and words, and what its hands do about it.
//
// This is the whole of the novice's world. It holds no object, no path and
// no world position: only what is drawn (the minimap's marks where they sit
// inside the map, arrows by the way they point, the words on the cards and
// buttons, the bars by how full they are drawn). The eyes (novice_player.h)
// fill it from the frame's draw list; the mind (novice.h) reads nothing
// else, and tools/check-layers.py refuses the mind any other include, so
// that a peek at the scene cannot slip in later.
#pragma once

#include <string>
#include <vector>

namespace prowl::app {

struct ScreenView {
  // A mark on the minimap, from the player's arrow in the map's middle: in
  // map radii (1 is the rim), `right` to the right of the arrow and `ahead`
  // up the map, which is where the arrow points.
  struct Mark {
    enum class Kind { Target, Other, Danger, Water };
    Kind kind = Kind::Other;
    float right = 0, ahead = 0;
  };
  // An arrow that shows the way to something: degrees clockwise from
  // straight ahead, as the screen shows it (up the map for the minimap's
  // rim arrow; from the predator towards the arrow for one on the view).
  struct Pointer {
    bool shown = false;
    float bearing = 0;
    float metres = -1;  // the distance written beside it; -1 when none is
  };
  // A button drawn on the HUD: the word on it and where to press it, in
  // screen pixels (origin bottom-left). `lit` when it shows the HUD's
  // accent colour, as the face of a mode that is on does.
  struct Button {
    std::string word;
    float x = 0, y = 0;
    bool lit = false;
  };

  double time = 0;  // seconds since the run began, when the look was taken
  // The level's own HUD is on the screen (not a panel over it).
  bool playing = false;
  // The level-cleared or the game-over panel is open.
  bool cleared = false, lost = false;

  float health = 1, water = 1, hunger = 1;  // how much of each bar is drawn filled, 0..1
  std::vector<Mark> marks;
  Pointer mapArrow;     // the minimap's rim arrow to the nearest target off the map
  Pointer targetArrow;  // the screen-edge arrow to the nearest target, with its distance
  Pointer waterArrow;   // the arrow to the nearest drinking place
  // The in-reach cue (the ring under the prey): whether the game has one,
  // and whether it is drawn lit now.
  bool cueShown = false, cueLit = false;
  std::string objective;  // the objective card's text, e.g. "Stag 0/1"
  std::vector<Button> buttons;
  // The on-screen stick: its centre and radius in screen pixels.
  bool stickShown = false;
  float stickX = 0, stickY = 0, stickRadius = 0;

  // The button showing `word`, or null.
  [[nodiscard]] const Button* button(const std::string& word) const {
    for (const Button& b : buttons)
      if (b.word == word) return &b;
    return nullptr;
  }
};

// What the hands do after a decision, in screen pixels: the thumb on the
// stick (held down at a point, or lifted) and, when `tap` is set, one tap
// of another finger.
struct HandMove {
  bool thumbDown = false;
  float thumbX = 0, thumbY = 0;
  bool tap = false;
  float tapX = 0, tapY = 0;
};

}  // namespace prowl::app
