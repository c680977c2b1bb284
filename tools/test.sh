#!/usr/bin/env bash
# Builds everything with warnings as errors, checks the formatting, and runs
# every test.
set -euo pipefail
cd "$(dirname "$0")/.."
"./tools/build.sh"
"./tools/check-format.sh"
BUILD_DIR=${BUILD_DIR:-build}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
