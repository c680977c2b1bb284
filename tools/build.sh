#!/usr/bin/env bash
# Configures and builds everything into build/ (set BUILD_DIR to change).
set -euo pipefail
cd "$(dirname "$0")/.."
"./tools/setup-deps.sh"
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} -DPROWL_WERROR=ON >/dev/null
cmake --build "$BUILD_DIR" "$@"
