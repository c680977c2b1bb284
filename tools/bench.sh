#!/usr/bin/env bash
# Builds the benchmarks in Release into build-release/ (set BUILD_DIR to
# change) and runs them. Extra arguments go to the benchmark binary, e.g.
# --benchmark_filter=Frame. Compare the figures with bench/BASELINE.md.
set -euo pipefail
cd "$(dirname "$0")/.."
"./tools/setup-deps.sh"
BUILD_DIR=${BUILD_DIR:-build-release}
# Warnings are gated by tools/test.sh; at -O3 GCC 12 also reports false
# -Wrestrict hits inside std::string, which must not stop a measurement.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPROWL_WERROR=OFF >/dev/null
cmake --build "$BUILD_DIR" --target prowl_bench
"$BUILD_DIR/bench/prowl_bench" --benchmark_min_time=0.2 "$@"
