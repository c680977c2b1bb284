#!/usr/bin/env bash
# CI's browser job: installs what the browser build and its test need, builds
# the game for the browser (tools/web.sh), plays it in headless chromium with
# touches (web/browser_test.py), and prints the download sizes and the frame
# times beside the desktop build's on the same machine.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
WEB_DIR=${WEB_DIR:-$ROOT/build-web}
start=$(date +%s)

./tools/setup-deps.sh web

# CI runs from a clone beside the shared folder, which holds the snapshot of
# Recast/Detour that Debian builds its package from.
if [ -z "${PROWL_RECAST_SOURCE:-}" ] && [ -d ../shared/vendor/recastnavigation-e75adf8 ]; then
  export PROWL_RECAST_SOURCE=$(cd ../shared/vendor/recastnavigation-e75adf8 && pwd)
fi
# The wasm libraries change only with Debian's versions (their stamps say
# which), so a machine keeps them for its next run.
export PROWL_WEB_DEPS_DIR=${PROWL_WEB_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/prowl/web-deps}
./tools/web.sh --no-serve
echo "web-ci: built after $(($(date +%s) - start)) s"

# The browser's number reading and writing (web/compat/charconv) against the
# desktop's library, case by case; under the address and undefined-behaviour
# sanitizers, which emscripten has too.
CHECK=$WEB_DIR/charconv-check
mkdir -p "$CHECK"
c++ -std=c++20 -O2 -Wall -Wextra -Werror web/charconv_check.cpp -o "$CHECK/desktop"
NODE_PATH=/usr/share/nodejs em++ -std=c++20 -O1 -Wall -Wextra -Werror -fsanitize=address,undefined \
  -sSINGLE_FILE=1 -sENVIRONMENT=node -isystem web/compat web/charconv_check.cpp -o "$CHECK/browser.js"
"$CHECK/desktop" >"$CHECK/desktop.txt"
node "$CHECK/browser.js" >"$CHECK/browser.txt"
if ! diff "$CHECK/desktop.txt" "$CHECK/browser.txt"; then
  echo "web-ci: the browser reads or writes numbers unlike the desktop (< desktop, > browser)" >&2
  exit 1
fi
echo "web-ci: the browser reads and writes numbers as the desktop does ($(wc -l <"$CHECK/desktop.txt") results)"

SITE=$WEB_DIR/site
echo "web-ci: download sizes (raw, gzip -9):"
total_raw=0 total_gz=0
for f in prowl.wasm prowl.data prowl.js index.html sw.js manifest.webmanifest icon-192.png icon-512.png credits.html; do
  raw=$(stat -c %s "$SITE/$f")
  gz=$(gzip -9 -c "$SITE/$f" | wc -c)
  total_raw=$((total_raw + raw)) total_gz=$((total_gz + gz))
  printf '  %-20s %9d B %9d B\n' "$f" "$raw" "$gz"
done
printf '  %-20s %9d B %9d B\n' total "$total_raw" "$total_gz"

OUT=$WEB_DIR/test-out
rm -rf "$OUT"
status=0
/usr/bin/python3 web/browser_test.py --site "$SITE" --out "$OUT" --navmesh "$WEB_DIR/navmesh" --measure-frames "${WEB_MEASURE_FRAMES:-300}" ||
  status=$?
echo "web-ci: browser test done after $(($(date +%s) - start)) s"

# The desktop build's frame times for the same levels, on the same machine.
if [ "${WEB_MEASURE_FRAMES:-300}" -gt 0 ]; then
  for level in Level01 Level32; do
    printf 'web-ci: desktop %s: ' "$level"
    xvfb-run -a -s "-screen 0 1280x720x24" "${DESKTOP_BUILD_DIR:-$ROOT/build}/app/prowl" play --hidden --quiet \
      --scene "$level" --stats --frames "${WEB_MEASURE_FRAMES:-300}" --prefs "$OUT/desktop-prefs.sqlite" 2>/dev/null |
      grep '^frames:'
  done
fi
exit $status
