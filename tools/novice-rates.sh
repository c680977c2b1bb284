#!/usr/bin/env bash
# How often the novice (`prowl run --novice SEED`) clears each mission: every
# mission FIRST..LAST played once with each seed 1..SEEDS, and one Markdown
# row per mission with the clear count, the median time of the clears and the
# seeds that lost. Extra arguments go to every run (e.g. --reaction 0.4; words
# split at spaces).
#
#   ./tools/novice-rates.sh [FIRST [LAST [SEEDS]]] [-- RUN OPTIONS...]
#
# Defaults: missions 1 to 20, 10 seeds. Builds first (tools/build.sh); runs
# four at a time, each headless, with its preference store in a scratch folder.
set -euo pipefail
cd "$(dirname "$0")/.."
first=${1:-1}
last=${2:-20}
seeds=${3:-10}
shift $(($# < 3 ? $# : 3))
[ "${1:-}" = "--" ] && shift
extra=("$@")
for n in "$first" "$last" "$seeds"; do
  [[ $n =~ ^[0-9]+$ ]] || { echo "novice-rates: \"$n\" is not a whole number" >&2; exit 2; }
done
if [ "$first" -lt 1 ] || [ "$last" -gt 40 ] || [ "$first" -gt "$last" ] || [ "$seeds" -lt 1 ]; then
  echo "novice-rates: missions run from 1 to 40 (got $first to $last) and seeds from 1 (got $seeds)" >&2
  exit 2
fi
./tools/build.sh >/dev/null
BUILD_DIR=${BUILD_DIR:-build}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

one() {  # mission seed: one line "mission seed seconds|-" into the results
  local level seconds
  level=$(printf 'Level%02d' "$1")
  mkdir -p "$scratch/$1-$2"
  seconds=$(XDG_DATA_HOME="$scratch/$1-$2" \
    "$BUILD_DIR/app/prowl" run --scene "$level" --novice "$2" --quiet --prefs "$scratch/$1-$2/store" \
    "${extra[@]}" 2>&1 | sed -n "s/^  $level: cleared in \([0-9.e+]*\) s.*/\1/p")
  echo "$1 $2 ${seconds:--}"
}
export -f one
export scratch BUILD_DIR
export extra_words="${extra[*]:-}"
# The navigation meshes are built once, by the first run of each level.
for m in $(seq "$first" "$last"); do one "$m" 1; done >"$scratch/results"
for m in $(seq "$first" "$last"); do for s in $(seq 2 "$seeds"); do echo "$m $s"; done; done |
  xargs -P 4 -n 2 bash -c 'extra=($extra_words); one "$0" "$1"' >>"$scratch/results"

echo "| mission | cleared | median time of a clear | seeds lost |"
echo "| --- | --- | --- | --- |"
sort -n -k1,1 -k2,2 "$scratch/results" | awk -v seeds="$seeds" '
  function flush(   n, i, j, t, median) {
    if (mission == "") return
    n = 0
    for (i = 1; i <= count; i++) if (times[i] != "-") sorted[++n] = times[i] + 0
    for (i = 2; i <= n; i++) for (j = i; j > 1 && sorted[j - 1] > sorted[j]; j--) { t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t }
    median = n == 0 ? "-" : sprintf("%.0f s", n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2)
    printf "| %d | %d/%d | %s | %s |\n", mission, n, seeds, median, lost == "" ? "-" : lost
    total += n; runs += count
  }
  $1 != mission { flush(); mission = $1; count = 0; lost = "" }
  { times[++count] = $3; if ($3 == "-") lost = lost == "" ? $2 : lost " " $2 }
  END { flush(); printf "\n%d of %d runs cleared\n", total, runs }'
built=$(git rev-parse --short HEAD 2>/dev/null || echo "an unknown commit")
git diff --quiet HEAD 2>/dev/null || built="$built with changes not committed"
echo "built from $built"
