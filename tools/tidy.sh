#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the sources of platform/,
# game/ and app/ and the project's own headers they include, one process per
# file on every core. Fails on any finding. It reads the compile commands of
# BUILD_DIR (default build/), which any configure of this tree writes;
# TIDY_JOBS sets how many files are checked at once.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
BUILD_DIR=${BUILD_DIR:-build}
jobs=${TIDY_JOBS:-$(nproc)}
db="$BUILD_DIR/compile_commands.json"
if [ ! -f "$db" ]; then
  echo "tidy: $db is missing; configure first (./tools/build.sh)" >&2
  exit 2
fi
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
if [ -z "$tidy" ]; then
  echo "tidy: clang-tidy is not installed (./tools/setup-deps.sh installs it)" >&2
  exit 2
fi

mapfile -t files < <(
  python3 - "$db" "$root" <<'EOF'
import json, os, sys
db, root = sys.argv[1], sys.argv[2]
seen = set()
for entry in json.load(open(db)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    rel = os.path.relpath(path, root)
    if rel.split(os.sep)[0] in ("platform", "game", "app") and rel not in seen:
        seen.add(rel)
        print(rel)
EOF
)
if [ ${#files[@]} -eq 0 ]; then
  echo "tidy: no platform/, game/ or app/ source in $db" >&2
  exit 2
fi

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
start=$(date +%s)
# One log per file, so parallel runs do not interleave their reports.
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} sh -c '
  log="$5/$(printf %s "$4" | tr / _).log"
  "$1" -p "$2" --quiet --use-color=false "--header-filter=^$3/(platform|game|app)/" "$3/$4" >"$log" 2>&1 ||
    echo "tidy: clang-tidy exited with status $? on $4" >>"$log"' _ "$tidy" "$BUILD_DIR" "$root" {} "$logs" || true

failed=0
places="$logs/places"
: >"$places"
for f in "${files[@]}"; do
  log="$logs/$(printf %s "$f" | tr / _).log"
  # A finding fails clang-tidy (every check's warning is an error), and so
  # does a file it cannot parse or a crash, which may say nothing else.
  if grep -q -E '(warning|error):|^tidy: clang-tidy exited' "$log"; then
    failed=$((failed + 1))
    echo "---- $f"
    cat "$log"
    grep -E '^[^ ].*:[0-9]+:[0-9]+: (warning|error):' "$log" >>"$places" || grep '^tidy:' "$log" >>"$places"
  fi
done
elapsed=$(($(date +%s) - start))
if [ "$failed" -gt 0 ]; then
  echo "tidy: findings in $failed of ${#files[@]} files (${elapsed} s); each place once:"
  sed "s|^$root/||" "$places" | sort -u
  exit 1
fi
echo "tidy: ${#files[@]} files clean (${elapsed} s, $jobs at once)"
