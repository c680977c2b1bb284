/*
 * Gathers the buttons below its object into entries once at the start, then serves each frame from
 * those entries. Keys run before faces, so a press is judged by what the previous pass left on
 * show, and the click's effect on the state machine can appear in the same frame.
 */
#include "game/hud/action_buttons.h"

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/log.h"

namespace prowl {

void ActionButtons::gather(SceneObject& o) {
  if (ActionButton* data = o.find<ActionButton>()) {
    Entry e;
    e.data = data;
    e.button = o.find<Button>();
    e.face = o.find<Image>();
    // Taken before showFaces first tints the face, as this is the colour that returns when the
    // light goes out.
    if (const Image* face = e.face.tryGet()) e.own = face->color;
    for (const std::string& name : data->keys) {
      const int code = keyCodeFromName(name);
      if (code < 0)
        Log::error("ActionButton on \"" + o.path() + "\": keys: no key is called \"" + name + "\"");
      else
        e.codes.push_back(code);
    }
    const std::string& when = data->shownWhile;
    // "!restBool" gives whenUp false and parameter "restBool"; an empty string gives an empty
    // parameter, which showFaces reads as leaving visibility alone.
    e.whenUp = when.empty() || when[0] != '!';
    e.parameter = e.whenUp ? when : when.substr(1);
    entries_.push_back(std::move(e));
  }
  for (const auto& child : o.children()) gather(*child);
}

void ActionButtons::onStart() {
  entries_.clear();
  gather(object());
  showFaces();
}

void ActionButtons::onFrame() {
  pressKeys();
  showFaces();
}

void ActionButtons::pressKeys() {
  const Input& in = engine().input();
  taken_.fill(false);
  for (Entry& e : entries_) {
    Button* b = e.button.tryGet();
    if (!b || !b->acceptsClicks()) continue;
    for (const int code : e.codes) {
      // Codes index taken_ directly, which is why gather drops negative ones.
      if (taken_[static_cast<std::size_t>(code)] || !in.keyDown(code)) continue;
      taken_[static_cast<std::size_t>(code)] = true;
      b->click();
      // One click per button per frame: a second key of this button stays untaken, so a later
      // button may still use it.
      break;
    }
  }
}

void ActionButtons::showFaces() {
  const AnimationStateMachine* m = machine.tryGet();
  if (!m) return;
  for (Entry& e : entries_) {
    const ActionButton* data = e.data.tryGet();
    if (!data) continue;
    SceneObject& o = data->object();
    const bool shown = e.parameter.empty() ? o.activeSelf() : m->getBool(e.parameter) == e.whenUp;
    if (o.activeSelf() != shown) o.setActive(shown);
    Image* face = e.face.tryGet();
    if (!face || !data->lit) continue;
    bool lit = shown;
    for (const std::string& p : data->outranked) lit = lit && !m->getBool(p);
    face->color = lit ? data->litColor : e.own;
  }
}

}  // namespace prowl
