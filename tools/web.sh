#!/usr/bin/env bash
# Builds the game for the browser into build-web/site/ and serves it on
# 127.0.0.1 (the address is printed), compressed: the page, the program
# (prowl.js and prowl.wasm), its content (prowl.data, with the navigation
# meshes of every level, baked by this build in headless chromium, so no
# player's browser builds one), and what makes it an app that installs and
# starts offline (manifest, icons, service worker, credits).
#
#   ./tools/web.sh              build, then serve on a free port
#   ./tools/web.sh --no-serve   build only
#   ./tools/web.sh --dist DIR   build, then copy the site into DIR for any
#                               static host (a .gz copy beside each file)
#   ./tools/web.sh --no-bake    keep the meshes baked last time (quicker)
#   ./tools/web.sh --bake       bake the meshes though no level changed
#   PORT=8080 ./tools/web.sh    serve on that port
#
# It installs the Debian packages it needs (tools/setup-deps.sh web); the
# libraries come from tools/web-deps.sh; PROWL_RECAST_SOURCE names the
# Recast/Detour source folder where apt-get source cannot fetch it.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
WEB_DIR=${WEB_DIR:-$ROOT/build-web}
JOBS=${JOBS:-4}
# Emscripten's JavaScript tools need Debian's node modules (acorn).
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
serve=1 bake=auto dist=
while [ $# -gt 0 ]; do
  a=$1
  shift
  case $a in
    --no-serve) serve=0 ;;
    --no-bake) bake=0 ;;
    --bake) bake=1 ;;
    --dist)
      [ $# -gt 0 ] || { echo "web.sh: --dist needs a folder" >&2; exit 2; }
      dist=$1 serve=0
      shift
      ;;
    -h | --help)
      sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "web.sh: unknown option $a" >&2
      exit 2
      ;;
  esac
done

./tools/setup-deps.sh web
./tools/web-deps.sh

GAME=$WEB_DIR/game
SITE=$WEB_DIR/site
BAKE=$WEB_DIR/navmesh
mkdir -p "$BAKE" "$SITE"
build_site() {
  emcmake cmake -S . -B "$GAME" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
    -DPROWL_WERROR=ON -DPROWL_WEB_DEPS="${PROWL_WEB_DEPS_DIR:-$WEB_DIR/deps}/prefix" -DPROWL_WEB_NAVMESH="$BAKE" >/dev/null
  # The data file packs the meshes too, which the build does not watch.
  rm -f "$GAME/app/prowl.js"
  cmake --build "$GAME" --target prowl -j"$JOBS"
  for f in index.html prowl.js prowl.wasm prowl.data; do cp "$GAME/app/$f" "$SITE/$f"; done
  /usr/bin/python3 web/site.py --site "$SITE" --project-root "$ROOT" "$@"
}
# The meshes follow from the levels and their prefabs (all of content/) and
# from the code that builds them: a bake is needed only when one changed.
levels_stamp() {
  find content platform/nav -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum | cut -d' ' -f1
}
stamp=$(levels_stamp)
if [ "$bake" = auto ]; then
  if [ -f "$WEB_DIR/navmesh.stamp" ] && [ "$(cat "$WEB_DIR/navmesh.stamp")" = "$stamp" ] &&
    [ -n "$(find "$BAKE" -name '*.navmesh' -print -quit)" ]; then
    bake=0
    echo "web.sh: no level changed since the last bake; keeping its meshes"
  else
    bake=1
  fi
fi
# A bake starts from a site without meshes, so what it finds is what the
# levels build now.
if [ "$bake" = 1 ]; then rm -f "$BAKE"/*.navmesh "$WEB_DIR/navmesh.stamp"; fi
build_site
# Every level's navigation mesh, baked by this very build in a headless
# browser (the desktop's would not match: see web/bake_navmesh.py), then
# packed in so that no player's browser builds one.
if [ "$bake" = 1 ]; then
  /usr/bin/python3 web/bake_navmesh.py --site "$SITE" --project content/project.yaml --out "$BAKE"
  echo "$stamp" >"$WEB_DIR/navmesh.stamp"
  build_site
fi
if [ -n "$dist" ]; then /usr/bin/python3 web/site.py --site "$SITE" --project-root "$ROOT" --dist "$dist"; fi
echo "web.sh: the site is in $SITE ($(du -sh "$SITE" | cut -f1)), with $(find "$BAKE" -name '*.navmesh' | wc -l) navigation meshes"

[ "$serve" = 1 ] || exit 0
port=${PORT:-$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}
echo "web.sh: playing at http://127.0.0.1:$port/ (ctrl-c stops)"
exec /usr/bin/python3 web/serve.py "$SITE" "$port"
