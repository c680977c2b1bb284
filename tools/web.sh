#!/usr/bin/env bash
# Builds the game for the browser into build-web/site/ and serves it on
# 127.0.0.1 (the address is printed): the page, the program (prowl.js and
# prowl.wasm) and its content (prowl.data, with the navigation meshes of
# every level baked here by the desktop build so no browser builds one).
#
#   ./tools/web.sh              build, then serve on a free port
#   ./tools/web.sh --no-serve   build only
#   PORT=8080 ./tools/web.sh    serve on that port
#
# The libraries come from tools/web-deps.sh; PROWL_RECAST_SOURCE names the
# Recast/Detour source folder where apt-get source cannot fetch it.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
WEB_DIR=${WEB_DIR:-$ROOT/build-web}
JOBS=${JOBS:-4}
# Emscripten's JavaScript tools need Debian's node modules (acorn).
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
serve=1
for a in "$@"; do
  case $a in
    --no-serve) serve=0 ;;
    -h | --help)
      sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "web.sh: unknown option $a" >&2
      exit 2
      ;;
  esac
done

./tools/web-deps.sh

# The meshes are baked by the desktop program, which the browser's shares
# its navigation code and cache format with.
DESKTOP=${DESKTOP_BUILD_DIR:-$ROOT/build}
if [ ! -x "$DESKTOP/app/prowl" ] || [ -n "$(find app platform game -newer "$DESKTOP/app/prowl" -name '*.cpp' -print -quit)" ]; then
  ./tools/setup-deps.sh
  cmake -S . -B "$DESKTOP" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DPROWL_WERROR=ON >/dev/null
  cmake --build "$DESKTOP" --target prowl -j"$JOBS"
fi
BAKE=$WEB_DIR/navmesh-bake
rm -rf "$BAKE" && mkdir -p "$BAKE"
levels=$(sed -n 's/^ *- {name: \(Level[0-9]*\),.*/\1/p' content/project.yaml)
for level in $levels; do
  XDG_CACHE_HOME=$BAKE "$DESKTOP/app/prowl" run --scene "$level" --frames 1 --quiet --prefs "$BAKE/prefs.sqlite" >/dev/null ||
    { echo "web.sh: baking the navigation mesh of $level failed" >&2; exit 1; }
done
rm -f "$BAKE"/prefs.sqlite*
baked=$(find "$BAKE/prowl/navmesh" -name '*.navmesh' | wc -l)
echo "web.sh: $baked navigation meshes baked for $(echo "$levels" | wc -w) levels"

GAME=$WEB_DIR/game
emcmake cmake -S . -B "$GAME" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DPROWL_WERROR=ON -DPROWL_WEB_DEPS="$WEB_DIR/deps/prefix" -DPROWL_WEB_NAVMESH="$BAKE/prowl/navmesh" >/dev/null
cmake --build "$GAME" --target prowl -j"$JOBS"
SITE=$WEB_DIR/site
mkdir -p "$SITE"
for f in index.html prowl.js prowl.wasm prowl.data; do cp "$GAME/app/$f" "$SITE/$f"; done
echo "web.sh: the site is in $SITE ($(du -sh "$SITE" | cut -f1))"

[ "$serve" = 1 ] || exit 0
port=${PORT:-$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}
echo "web.sh: playing at http://127.0.0.1:$port/ (ctrl-c stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$SITE"
