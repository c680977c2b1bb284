#!/usr/bin/env bash
# Configures and builds into build/ (set BUILD_DIR to change). PROWL_DEPS=play
# (as tools/play.sh sets) installs and builds only what playing needs: the
# tests stay out unless the build folder already has them; the default
# (test) builds everything.
set -euo pipefail
cd "$(dirname "$0")/.."
DEPS=${PROWL_DEPS:-test}
"./tools/setup-deps.sh" "$DEPS"
BUILD_DIR=${BUILD_DIR:-build}
testing=ON
if [ "$DEPS" = play ]; then
  testing=$(sed -n 's/^BUILD_TESTING:BOOL=//p' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null || true)
  testing=${testing:-OFF}
fi
# Line tables are enough for stack traces and profiles, and full debug
# information makes the build a quarter slower (BUILD_TYPE=Debug for that).
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DPROWL_WERROR=ON -DBUILD_TESTING=$testing >/dev/null
cmake --build "$BUILD_DIR" "$@"
