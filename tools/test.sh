#!/usr/bin/env bash
# Builds everything with warnings as errors, checks the formatting and the
# layers (tools/check-layers.py), and runs every test. Without a display the
# tests run on a virtual one (Xvfb) when it is installed, so the drawing tests
# run too.
set -euo pipefail
cd "$(dirname "$0")/.."
"./tools/build.sh"
"./tools/check-format.sh"
# No layer includes one above it, nor a service's insides.
"./tools/check-layers.py"
BUILD_DIR=${BUILD_DIR:-build}
run=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  run=(xvfb-run -a -s "-screen 0 1280x720x24")
fi
"${run[@]}" ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
