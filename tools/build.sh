#!/usr/bin/env bash
# Configures and builds everything into build/ (set BUILD_DIR to change).
set -euo pipefail
cd "$(dirname "$0")/.."
"./tools/setup-deps.sh"
BUILD_DIR=${BUILD_DIR:-build}
# Line tables are enough for stack traces and profiles, and full debug
# information makes the build a quarter slower (BUILD_TYPE=Debug for that).
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DPROWL_WERROR=ON >/dev/null
cmake --build "$BUILD_DIR" "$@"
