#!/usr/bin/env bash
# Writes content/scenes/Menu.yaml, the main menu, whose forty level buttons
# are too many to keep in step by hand. Edit this script and run it again
# rather than editing the scene file.
#
#   ./tools/make-menu-scene.sh
set -euo pipefail
cd "$(dirname "$0")/.."
out=content/scenes/Menu.yaml

# A button: NAME X Y W H LABEL, then the onClick lines on stdin, at INDENT.
# An empty LABEL leaves the button without children.
button() {
  local indent=$1 name=$2 x=$3 y=$4 w=$5 h=$6 label=$7
  local hw=$((w / 2)) hh=$((h / 2))
  cat <<YAML | sed "s/^/$indent/"
- name: $name
  components:
    - type: UiRect
      anchorMin: [$x, $y, 0]
      anchorMax: [$x, $y, 0]
      offsetMin: [-$hw, -$hh, 0]
      offsetMax: [$hw, $hh, 0]
    - type: Image
      color: [0.55, 0.38, 0.2, 1]
    - type: Button
      onClick:
YAML
  sed "s/^/$indent        - /"
  [ -z "$label" ] && return
  cat <<YAML | sed "s/^/$indent/"
  children:
    - name: Label
      components:
        - type: UiRect
          anchorMin: [0, 0, 0]
          anchorMax: [1, 1, 0]
          offsetMin: [0, 0, 0]
          offsetMax: [0, 0, 0]
        - type: TextLabel
          text: "$label"
YAML
}

# A label: NAME X Y TEXT, at INDENT.
label() {
  local indent=$1 name=$2 x=$3 y=$4 text=$5
  cat <<YAML | sed "s/^/$indent/"
- name: $name
  components:
    - type: UiRect
      anchorMin: [$x, $y, 0]
      anchorMax: [$x, $y, 0]
      offsetMin: [-400, -30, 0]
      offsetMax: [400, 30, 0]
    - type: TextLabel
      text: "$text"
YAML
}

# A panel that fades through its state machine and takes input only when
# open (a Menu): NAME, at INDENT. It starts closed and see-through.
panel() {
  local indent=$1 name=$2
  cat <<YAML | sed "s/^/$indent/"
- name: $name
  components:
    - type: UiRect
      anchorMin: [0, 0, 0]
      anchorMax: [1, 1, 0]
      offsetMin: [0, 0, 0]
      offsetMax: [0, 0, 0]
    - type: GroupSwitches
      alpha: 0
      interactable: false
      blocksInput: false
    - type: AnimationStateMachine
      controller: anim/Panel.yaml
      unscaledTime: true
    - type: Menu
  children:
YAML
}

# A plain card shown and hidden by the menu a second after its buttons: N
# TITLE TEXT, at INDENT. It starts hidden.
card() {
  local indent=$1 n=$2 title=$3 text=$4
  cat <<YAML | sed "s/^/$indent/"
- name: Panel$n
  active: false
  components:
    - type: UiRect
      anchorMin: [0.2, 0.2, 0]
      anchorMax: [0.8, 0.8, 0]
      offsetMin: [0, 0, 0]
      offsetMax: [0, 0, 0]
    - type: GroupSwitches
      alpha: 0
      interactable: false
      blocksInput: false
    - type: Image
      color: [0.1, 0.12, 0.08, 0.95]
  children:
YAML
  label "$indent    " Heading 0.5 0.85 "$title"
  label "$indent    " Text 0.5 0.5 "$text"
  echo "{target: MenuManager, component: MenuManger, method: P${n}_H}" |
    button "$indent    " Close 0.5 0.12 200 60 "Close"
}

manager() {
  echo "{target: MenuManager, component: MenuManger, method: $1${2:+, argument: $2}}"
}

{
  cat <<'YAML'
# The main menu (build index 1): the title screen, the level select with its
# forty missions, the accept and lock dialogs, the loading screen and three
# information cards. Written by tools/make-menu-scene.sh; change that script
# and run it again instead of editing this file.
scene: Menu
objects:
  - name: MenuManager
    components:
      - type: MenuManger
        Lock_Menu: Canvas/LockPanel
        Accept_Menu: Canvas/AcceptPanel
        CurrentMenu: Canvas/MainPanel
        loading: Canvas/LoadingPanel
        panel1: Canvas/Panel1
        panel2: Canvas/Panel2
        panel3: Canvas/Panel3
        MusicImage: Canvas/MainPanel/Sound/Icon
  - name: Canvas
    components:
      - type: Canvas
    children:
      - name: Backdrop
        components:
          - type: UiRect
            anchorMin: [0, 0, 0]
            anchorMax: [1, 1, 0]
            offsetMin: [0, 0, 0]
            offsetMax: [0, 0, 0]
          - type: Image
            color: [0.16, 0.22, 0.1, 1]
YAML
  i="      "
  c="          "

  panel "$i" MainPanel
  label "$c" Title 0.5 0.85 "Prowl"
  manager ShowMenu Canvas/LevelSelect | button "$c" Start 0.5 0.55 320 90 "Hunt"
  manager Sound | button "$c" Sound 0.92 0.9 80 80 ""
  # The sound icon: opaque while the sound is on, half see-through while off.
  cat <<YAML
${c}  children:
${c}    - name: Icon
${c}      components:
${c}        - type: UiRect
${c}          anchorMin: [0, 0, 0]
${c}          anchorMax: [1, 1, 0]
${c}          offsetMin: [8, 8, 0]
${c}          offsetMax: [-8, -8, 0]
${c}        - type: Image
${c}          color: [1, 1, 1, 0.5]
YAML
  manager P1_S | button "$c" HowToHunt 0.3 0.35 240 60 "How to hunt"
  manager P2_S | button "$c" Survival 0.5 0.35 240 60 "Staying alive"
  manager P3_S | button "$c" Credits 0.7 0.35 240 60 "Credits"
  manager HelpButton | button "$c" Help 0.08 0.9 80 80 "?"
  manager AdCall | button "$c" Advert 0.2 0.1 200 60 "Free gift"
  manager MoreApps | button "$c" MoreApps 0.4 0.1 200 60 "More games"
  manager Twitter | button "$c" Twitter 0.55 0.1 80 60 "t"
  manager Facebook | button "$c" Facebook 0.65 0.1 80 60 "f"
  manager Quit | button "$c" Quit 0.85 0.1 200 60 "Quit"

  panel "$i" LevelSelect
  label "$c" Title 0.5 0.92 "Choose your hunt"
  for n in $(seq 1 40); do
    col=$(((n - 1) % 8)) row=$(((n - 1) / 8))
    x=$(printf "0.%d5" $((col + 1)))
    y=$(printf "0.%02d" $((80 - 14 * row)))
    manager "level_${n}_selected" | button "$c" "Mission$n" "$x" "$y" 90 70 "$n"
  done
  manager ShowMenu Canvas/MainPanel | button "$c" Back 0.1 0.08 160 60 "Back"

  panel "$i" AcceptPanel
  # The briefing of the chosen mission; missions without one keep this text.
  cat <<YAML
${c}- name: Briefing
${c}  components:
${c}    - type: UiRect
${c}      anchorMin: [0.5, 0.6, 0]
${c}      anchorMax: [0.5, 0.6, 0]
${c}      offsetMin: [-400, -60, 0]
${c}      offsetMax: [400, 60, 0]
${c}    - type: TextLabel
${c}      text: "Hunt well and stay alive."
${c}    - type: MissionObjectiveText
YAML
  manager Load_Level1 | button "$c" Play 0.4 0.3 220 80 "Play"
  manager OtherMenu Canvas/AcceptPanel | button "$c" Cancel 0.6 0.3 220 80 "Back"

  panel "$i" LockPanel
  # Drawn first, so the message and OK sit on them: a dim over the whole level
  # select, and a card under the two that hides the rows of missions it covers.
  cat <<YAML
${c}- name: Shade
${c}  components:
${c}    - type: UiRect
${c}      anchorMin: [0, 0, 0]
${c}      anchorMax: [1, 1, 0]
${c}      offsetMin: [0, 0, 0]
${c}      offsetMax: [0, 0, 0]
${c}    - type: Image
${c}      color: [0, 0, 0, 0.6]
${c}- name: Card
${c}  components:
${c}    - type: UiRect
${c}      anchorMin: [0.5, 0.45, 0]
${c}      anchorMax: [0.5, 0.45, 0]
${c}      offsetMin: [-500, -194, 0]
${c}      offsetMax: [500, 194, 0]
${c}    - type: Image
${c}      color: [0.1, 0.12, 0.08, 1]
YAML
  label "$c" Message 0.5 0.6 "Locked: clear the missions before this one first."
  manager OtherMenu Canvas/LockPanel | button "$c" Ok 0.5 0.3 220 80 "OK"

  panel "$i" LoadingPanel
  label "$c" Title 0.5 0.6 "Loading"
  cat <<YAML
${c}- name: Bar
${c}  components:
${c}    - type: UiRect
${c}      anchorMin: [0.2, 0.4, 0]
${c}      anchorMax: [0.8, 0.4, 0]
${c}      offsetMin: [0, -15, 0]
${c}      offsetMax: [0, 15, 0]
${c}    - type: Image
${c}      color: [0.85, 0.6, 0.2, 1]
${c}      filled: true
${c}      fillAmount: 0
${c}    - type: LoadingPercentage
${c}      _MyText: Canvas/LoadingPanel/Percent
YAML
  label "$c" Percent 0.5 0.3 "0%"

  card "$i" 1 "How to hunt" "Creep close, then attack: one paw strike brings your prey down."
  card "$i" 2 "Staying alive" "Drink at the water and eat what you kill. Beware the crocodiles."
  card "$i" 3 "Credits" "Prowl: made with care by a small pack."
} >"$out"
echo "wrote $out"
