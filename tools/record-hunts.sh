#!/usr/bin/env bash
# Records the person-paced run scripts that clear missions 1 and 5 into
# tests/fixtures/scripts/: the bot plays each level holding every stick
# setting and every tap apart by 0.4 s, as a thumb does, and its inputs are
# written as a plain run script (stick moves and button clicks only).
# Run it again when a change to the game makes a script miss its hunt.
set -euo pipefail
cd "$(dirname "$0")/.."
"./tools/build.sh" --target prowl >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for level in Level01 Level05; do
  out="tests/fixtures/scripts/clear-${level,,}.txt"
  ./build/app/prowl run --scene "$level" --bot --pace 0.4 --quiet --prefs "$scratch/$level.sqlite" \
    --record "$scratch/$level.txt" >/dev/null
  {
    echo "# $level cleared as a person plays it: stick moves and button clicks only, each held"
    echo "# or spaced at least 0.4 s apart. Made by tools/record-hunts.sh."
    grep -v '^#' "$scratch/$level.txt"
  } >"$out"
  echo "record-hunts: wrote $out"
done
