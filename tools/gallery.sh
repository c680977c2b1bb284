#!/usr/bin/env bash
# Renders the gallery: fixed moments of the game as a player sees them, into
# docs/gallery/ (PNG, committed) with an index page, docs/gallery/README.md.
#
# Every non-comment line of tools/gallery/*.txt is one run of
#   prowl play --hidden --fixed-fps 30 --screenshot-dir docs/gallery LINE
# in a 1280 x 720 window, unless the line sets its own --width and --height
# (under Xvfb when there is no display), with a fresh
# preference store; the line's run script names its pictures with
# 'TIME capture NAME'. A line may start with KEY=VALUE words (stored keys,
# e.g. levelscleared=6) that are put in the store before the run.
# A '##' comment line above a run is its caption in the index.
#
#   ./tools/gallery.sh            every moment
#   ./tools/gallery.sh hud        only the lines of tools/gallery/hud.txt
set -euo pipefail
cd "$(dirname "$0")/.."
"./tools/build.sh" --target prowl >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x900x24" "$0" "$@"
fi

out=docs/gallery
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

files=(tools/gallery/*.txt)
if [ $# -gt 0 ]; then
  files=()
  for name in "$@"; do files+=("tools/gallery/$name.txt"); done
fi

seed() {  # seed STORE KEY=VALUE...
  local store=$1
  shift
  python3 - "$store" "$@" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID")
for pair in sys.argv[2:]:
    key, value = pair.split("=", 1)
    db.execute("INSERT INTO prefs(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
               (key, int(value)))
db.commit()
PY
}

failed=0
n=0
for file in "${files[@]}"; do
  caption=""
  while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in
      "##"*) caption=${line#\#\#}; caption=${caption# }; continue ;;
      "#"* | "") continue ;;
    esac
    n=$((n + 1))
    store="$scratch/store-$n.sqlite"
    read -r -a words <<<"$line"
    keys=()
    while [ ${#words[@]} -gt 0 ] && [[ ${words[0]} == *=* && ${words[0]} != --* ]]; do
      keys+=("${words[0]}")
      words=("${words[@]:1}")
    done
    [ ${#keys[@]} -gt 0 ] && seed "$store" "${keys[@]}"
    echo "gallery: ${file##*/}: ${words[*]}"
    size=(--width 1280 --height 720)
    [[ " ${words[*]} " == *" --width "* ]] && size=()
    if ! ./build/app/prowl play --hidden --fixed-fps 30 "${size[@]}" \
      --prefs "$store" --screenshot-dir "$out" "${words[@]}" >"$scratch/log" 2>&1; then
      echo "gallery: FAILED: ${words[*]}" >&2
      grep -v '^info: ' "$scratch/log" >&2
      failed=1
    fi
    # A refused click or call only logs an error and the run goes on, so a
    # picture taken after one may show a moment the script never reached.
    # Errors after the last picture (a recording that runs on past its
    # level's end) change no picture.
    script=""
    for ((w = 0; w < ${#words[@]} - 1; w++)); do [ "${words[w]}" = --input ] && script=${words[w + 1]}; done
    if [ -n "$script" ]; then
      last=$({ grep -n ' capture ' "$script" || true; } | tail -1 | cut -d: -f1)
      early=$({ grep -o "^error: script $script:[0-9]*:" "$scratch/log" || true; } | cut -d: -f3 |
        awk -v last="${last:-0}" '$1 < last' | head -1)
      if [ -n "$early" ]; then
        echo "gallery: FAILED: $script:$early went wrong before the last picture:" >&2
        grep "^error: script $script:" "$scratch/log" >&2
        failed=1
      fi
    fi
    caption=""
  done <"$file"
done

# The index lists every picture under the caption of the file it came from.
{
  echo "# Gallery"
  echo
  echo "Moments of the game as a player sees them, rendered by \`./tools/gallery.sh\`"
  echo "at 1280 x 720 on Mesa's software GL. Each picture is named for its moment."
  echo
  for file in tools/gallery/*.txt; do
    title=$(sed -n 's/^# *title: *//p' "$file" | head -1)
    echo "## ${title:-${file##*/}}"
    echo
    grep -ho 'capture [A-Za-z0-9._-]*' tools/gallery/scripts/"$(basename "$file" .txt)"-*.txt 2>/dev/null |
      awk '{print $2}' | awk '!seen[$0]++' | while read -r pic; do
        [ -f "$out/$pic.png" ] && echo "![$pic]($pic.png)" && echo
      done
  done
} >"$out/README.md"
exit $failed
