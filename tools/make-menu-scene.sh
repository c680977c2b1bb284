#!/usr/bin/env bash
# Writes content/scenes/Menu.yaml, the main menu, whose forty level buttons
# are too many to keep in step by hand. Edit this script and run it again
# rather than editing the scene file.
#
#   ./tools/make-menu-scene.sh
#
# Layout is for a 1280 x 720 screen: a thing is placed by the point of its
# parent it is pinned to (X Y, fractions) and its size in pixels (W H), and
# may be moved from that point by DX DY pixels.
set -euo pipefail
cd "$(dirname "$0")/.."
out=content/scenes/Menu.yaml

brown="[0.55, 0.38, 0.2, 1]"
amber="[0.86, 0.62, 0.24, 1]"
card_colour="[0.1, 0.12, 0.08, 1]"
pale="[0.78, 0.8, 0.72, 1]"

# The UiRect of a thing pinned at X Y with size W H, moved by DX DY.
rect() {
  local x=$1 y=$2 w=$3 h=$4 dx=${5:-0} dy=${6:-0}
  cat <<YAML
    - type: UiRect
      anchorMin: [$x, $y, 0]
      anchorMax: [$x, $y, 0]
      offsetMin: [$((dx - w / 2)), $((dy - h / 2)), 0]
      offsetMax: [$((dx + w / 2)), $((dy + h / 2)), 0]
YAML
}

# A label that fills its parent: NAME TEXT [SIZE] [COLOUR] [BOTTOM TOP], the
# last two the share of the parent's height it spans.
inner_label() {
  local name=$1 text=$2 size=${3:-0} colour=${4:-} bottom=${5:-0} top=${6:-1}
  cat <<YAML
  - name: $name
    components:
      - type: UiRect
        anchorMin: [0, $bottom, 0]
        anchorMax: [1, $top, 0]
        offsetMin: [0, 0, 0]
        offsetMax: [0, 0, 0]
      - type: TextLabel
        text: "$text"
        size: $size
YAML
  [ -n "$colour" ] && echo "        color: $colour"
  return 0
}

# A button: NAME X Y W H LABEL [COLOUR] [DX DY] [SIZE], then its onClick lines
# on stdin, at INDENT. An empty LABEL leaves the button without children.
button() {
  local indent=$1 name=$2 x=$3 y=$4 w=$5 h=$6 label=$7 colour=${8:-$brown} dx=${9:-0} dy=${10:-0}
  local size=${11:-0}
  {
    echo "- name: $name"
    echo "  components:"
    rect "$x" "$y" "$w" "$h" "$dx" "$dy"
    echo "    - type: Image"
    echo "      color: $colour"
    echo "    - type: Button"
    echo "      onClick:"
    sed "s/^/        - /"
    if [ -n "$label" ]; then
      echo "  children:"
      inner_label Label "$label" "$size" | sed "s/^/  /"
    fi
  } | sed "s/^/$indent/"
}

# A button that shows a glyph over a short caption: NAME X Y W H GLYPH
# CAPTION, then its onClick lines on stdin, at INDENT.
icon_button() {
  local indent=$1 name=$2 x=$3 y=$4 w=$5 h=$6 glyph=$7 caption=$8
  {
    echo "- name: $name"
    echo "  components:"
    rect "$x" "$y" "$w" "$h"
    echo "    - type: Image"
    echo "      color: $brown"
    echo "    - type: Button"
    echo "      onClick:"
    sed "s/^/        - /"
    echo "  children:"
    inner_label Glyph "$glyph" 30 "" 0.36 1 | sed "s/^/  /"
    inner_label Caption "$caption" 16 "" 0.04 0.38 | sed "s/^/  /"
  } | sed "s/^/$indent/"
}

# A label: NAME X Y W H TEXT [SIZE] [COLOUR] [DX DY], at INDENT.
label() {
  local indent=$1 name=$2 x=$3 y=$4 w=$5 h=$6 text=$7 size=${8:-0} colour=${9:-} dx=${10:-0} dy=${11:-0}
  {
    echo "- name: $name"
    echo "  components:"
    rect "$x" "$y" "$w" "$h" "$dx" "$dy"
    echo "    - type: TextLabel"
    echo "      text: \"$text\""
    echo "      size: $size"
    [ -n "$colour" ] && echo "      color: $colour"
    return 0
  } | sed "s/^/$indent/"
}

# A plain coloured rectangle: NAME X Y W H COLOUR [DX DY], at INDENT; W or H
# of 0 stretches it across its parent that way.
plate() {
  local indent=$1 name=$2 x=$3 y=$4 w=$5 h=$6 colour=$7 dx=${8:-0} dy=${9:-0}
  {
    echo "- name: $name"
    echo "  components:"
    if [ "$w" = 0 ]; then
      echo "    - type: UiRect"
      echo "      anchorMin: [0, 0, 0]"
      echo "      anchorMax: [1, 1, 0]"
      echo "      offsetMin: [0, 0, 0]"
      echo "      offsetMax: [0, 0, 0]"
    else
      rect "$x" "$y" "$w" "$h" "$dx" "$dy"
    fi
    echo "    - type: Image"
    echo "      color: $colour"
  } | sed "s/^/$indent/"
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

# A dialog's first two children: a dim over the whole screen, which swallows
# every press that misses the dialog's buttons, and the card they sit on,
# W H pixels about the screen's centre moved by DY.
dialog_back() {
  local indent=$1 w=$2 h=$3 dy=${4:-0}
  plate "$indent" Shade 0 0 0 0 "[0, 0, 0, 0.72]"
  plate "$indent" Card 0.5 0.5 "$w" "$h" "$card_colour" 0 "$dy"
  plate "$indent" Stripe 0.5 0.5 "$w" 6 "$amber" 0 $((dy + h / 2 - 3))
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
      color: [0.1, 0.12, 0.08, 1]
  children:
YAML
  label "$indent    " Heading 0.5 0.85 700 60 "$title" 40
  label "$indent    " Text 0.5 0.52 700 120 "$text" 26 "$pale"
  echo "{target: MenuManager, component: MenuManger, method: P${n}_H}" |
    button "$indent    " Close 0.5 0.14 200 80 "Close"
}

manager() {
  echo "{target: MenuManager, component: MenuManger, method: $1${2:+, argument: $2}}"
}

{
  cat <<'YAML'
# The main menu (build index 1): the title screen, the level select with its
# forty missions, the briefing and lock cards, settings, the loading screen
# and three information cards. Written by tools/make-menu-scene.sh; change
# that script and run it again instead of editing this file.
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
      # A soft tick under every button press.
      - type: AudioSource
        spatial: false
      - type: PressClick
        Sound: sounds/ui_click.wav
        volume: 0.5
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
  label "$c" Logo 0.5 0.86 160 110 "\uF1B0" 84 "$amber"
  label "$c" Title 0.5 0.7 600 90 "Prowl" 72
  manager ShowMenu Canvas/LevelSelect | button "$c" Start 0.5 0.5 340 110 "Hunt" "$brown" 0 0 44
  manager Sound | button "$c" Sound 0.93 0.9 96 96 ""
  # The sound icon: opaque while the sound is on, half see-through while off,
  # with a speaker drawn on it that says the same.
  cat <<YAML
${c}  children:
${c}    - name: Icon
${c}      components:
${c}        - type: UiRect
${c}          anchorMin: [0, 0, 0]
${c}          anchorMax: [1, 1, 0]
${c}          offsetMin: [14, 14, 0]
${c}          offsetMax: [-14, -14, 0]
${c}        - type: Image
${c}          color: [1, 1, 1, 0.5]
${c}        - type: TextLabel
${c}          text: "\uF028"
${c}          size: 40
${c}        - type: SoundIcon
YAML
  manager othermenuopen Canvas/SettingsPanel | icon_button "$c" Settings 0.84 0.9 96 96 "\uF013" "Settings"
  manager HelpButton | button "$c" Help 0.07 0.9 96 96 "?" "$brown" 0 0 44
  manager P1_S | button "$c" HowToHunt 0.3 0.3 240 80 "How to hunt" "$brown" 0 0 28
  manager P2_S | button "$c" Survival 0.5 0.3 240 80 "Staying alive" "$brown" 0 0 28
  manager P3_S | button "$c" Credits 0.7 0.3 240 80 "Credits" "$brown" 0 0 28
  manager AdCall | icon_button "$c" Advert 0.2 0.1 200 80 "\uF06B" "Free gift"
  manager MoreApps | icon_button "$c" MoreApps 0.38 0.1 200 80 "\uF11B" "More games"
  manager Twitter | icon_button "$c" Twitter 0.54 0.1 96 80 "\uF1E0" "Share"
  manager Facebook | icon_button "$c" Facebook 0.64 0.1 96 80 "\uF0C0" "Friends"
  manager Quit | icon_button "$c" Quit 0.84 0.1 200 80 "\uF08B" "Quit"

  panel "$i" LevelSelect
  label "$c" Title 0.5 0.92 800 60 "Choose your hunt" 40
  for n in $(seq 1 40); do
    col=$(((n - 1) % 8)) row=$(((n - 1) / 8))
    x=$(printf "0.%d5" $((col + 1)))
    y=$(printf "0.%02d" $((80 - 14 * row)))
    manager "level_${n}_selected" | button "$c" "Mission$n" "$x" "$y" 112 90 ""
    cat <<YAML
${c}    - type: LevelTile
${c}      mission: $n
${c}      icon: Canvas/LevelSelect/Mission$n/Icon
${c}      number: Canvas/LevelSelect/Mission$n/Number
${c}  children:
YAML
    inner_label Number "$n" 34 "" 0.4 1 | sed "s/^/$c  /"
    inner_label Icon "" 28 "" 0.04 0.44 | sed "s/^/$c  /"
  done
  # To the title screen: called Menu, so the briefing's Back is the only one.
  manager ShowMenu Canvas/MainPanel | icon_button "$c" Back 0.08 0.08 150 80 "\uF015" "Menu"

  # The briefing: a card over the dimmed level select with the mission's
  # name, its objective in words and its designed label, then Play and the
  # only Back that shows.
  panel "$i" AcceptPanel
  dialog_back "$c" 760 440
  cat <<YAML
${c}- name: Mission
${c}  components:
$(rect 0.5 0.5 700 60 0 160 | sed "s/^/${c}/")
${c}    - type: TextLabel
${c}      text: "Mission"
${c}      size: 44
${c}    - type: MissionBriefing
${c}      heading: Canvas/AcceptPanel/Mission
${c}      goal: Canvas/AcceptPanel/Goal
${c}      briefing: Canvas/AcceptPanel/Briefing
YAML
  label "$c" Goal 0.5 0.5 700 60 "" 34 "$amber" 0 80
  # The designed briefing of the chosen mission; missions without one keep
  # this text.
  cat <<YAML
${c}- name: Briefing
${c}  components:
$(rect 0.5 0.5 700 50 0 10 | sed "s/^/${c}/")
${c}    - type: TextLabel
${c}      text: "Hunt well and stay alive."
${c}      size: 28
${c}      color: $pale
${c}    - type: MissionObjectiveText
YAML
  manager Load_Level1 | button "$c" Play 0.5 0.5 260 96 "Play" "$amber" 170 -130 40
  manager OtherMenu Canvas/AcceptPanel | button "$c" Cancel 0.5 0.5 220 96 "Back" "$brown" -170 -130 34

  panel "$i" LockPanel
  dialog_back "$c" 760 400
  label "$c" Padlock 0.5 0.5 100 80 "\uF023" 56 "$pale" 0 110
  cat <<YAML
${c}- name: Message
${c}  components:
$(rect 0.5 0.5 700 56 0 30 | sed "s/^/${c}/")
${c}    - type: TextLabel
${c}      text: "This mission is locked"
${c}      size: 36
${c}    - type: MissionBriefing
${c}      unlockHint: Canvas/LockPanel/Hint
YAML
  label "$c" Hint 0.5 0.5 700 44 "Clear the missions before this one first." 28 "$pale" 0 -30
  manager OtherMenu Canvas/LockPanel | button "$c" Ok 0.5 0.5 220 90 "OK" "$brown" 0 -120 36

  # Settings: the quality presets, the one in force lit.
  panel "$i" SettingsPanel
  dialog_back "$c" 760 400
  cat <<YAML
${c}- name: Title
${c}  components:
$(rect 0.5 0.5 700 60 0 130 | sed "s/^/${c}/")
${c}    - type: TextLabel
${c}      text: "\uF013  Settings"
${c}      size: 40
${c}    - type: QualityPresets
${c}      high: Canvas/SettingsPanel/HighQuality
${c}      medium: Canvas/SettingsPanel/MedQuality
${c}      low: Canvas/SettingsPanel/LowQuality
YAML
  label "$c" Quality 0.5 0.5 700 44 "Picture quality" 28 "$pale" 0 60
  for q in "High_Quality HighQuality High -220" "Med_Quality MedQuality Medium 0" "Low_Quality LowQuality Low 220"; do
    read -r method name text dx <<<"$q"
    echo "{target: Canvas/SettingsPanel/Title, component: QualityPresets, method: $method}" |
      button "$c" "$name" 0.5 0.5 200 90 "$text" "$brown" "$dx" -30 32
  done
  manager OtherMenu Canvas/SettingsPanel | button "$c" Back 0.5 0.5 220 80 "Back" "$brown" 0 -140 32

  # Loading: an opaque screen, so nothing behind shows through, with the
  # objective as a reminder over a bar that fills with the load.
  panel "$i" LoadingPanel
  plate "$c" Screen 0 0 0 0 "[0.08, 0.1, 0.05, 1]"
  plate "$c" Card 0.5 0.5 720 300 "$card_colour"
  label "$c" Title 0.5 0.5 660 60 "Loading" 44 "" 0 95
  cat <<YAML
${c}- name: Goal
${c}  components:
$(rect 0.5 0.5 660 44 0 35 | sed "s/^/${c}/")
${c}    - type: TextLabel
${c}      text: ""
${c}      size: 28
${c}      color: $amber
${c}    - type: MissionBriefing
${c}      goal: Canvas/LoadingPanel/Goal
YAML
  plate "$c" Track 0.5 0.5 560 32 "[0.03, 0.04, 0.02, 1]" 0 -30
  cat <<YAML
${c}  children:
${c}    - name: Sweep
${c}      components:
${c}        - type: UiRect
${c}          anchorMin: [0, 0.5, 0]
${c}          anchorMax: [0, 0.5, 0]
${c}          offsetMin: [-36, -4, 0]
${c}          offsetMax: [36, 4, 0]
${c}        - type: Image
${c}          color: [0.86, 0.62, 0.24, 0.35]
${c}        - type: LoadingSweep
YAML
  cat <<YAML
${c}- name: Bar
${c}  components:
$(rect 0.5 0.5 552 24 0 -30 | sed "s/^/${c}/")
${c}    - type: Image
${c}      color: $amber
${c}      filled: true
${c}      fillAmount: 0
${c}    - type: LoadingPercentage
${c}      _MyText: Canvas/LoadingPanel/Percent
YAML
  label "$c" Percent 0.5 0.5 200 44 "0%" 30 "" 0 -90

  card "$i" 1 "How to hunt" "Creep close, then attack:\\none paw strike brings your prey down."
  card "$i" 2 "Staying alive" "Drink at the water and eat what you kill.\\nBeware the crocodiles."
  card "$i" 3 "Credits" "Prowl: made with care by a small pack."
} >"$out"
echo "wrote $out"
