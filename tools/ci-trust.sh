#!/usr/bin/env bash
# CI's trust job: every test (the campaign among them) under AddressSanitizer,
# UndefinedBehaviorSanitizer and leak checking, then each fuzz target for a
# bounded time. Two builds: the system compiler's in build-asan/ for the
# tests (clang 14 cannot compile some of our coroutines with ASan on) and
# clang's in build-fuzz/ for the fuzz targets (libFuzzer is clang's).
#
#   FUZZ_SECONDS=30   seconds per fuzz target
#   TRUST_ASAN_DIR, TRUST_FUZZ_DIR  the two build folders
#   TRUST_FUZZ=0      skip the fuzzing
#   and the knobs of tools/sanitize.sh (SANITIZE_OPT, SANITIZE_CAMPAIGN,
#   SANITIZE_TESTS, SANITIZE_EXCLUDE, JOBS)
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
# The suite's Campaign.ClearsAllFortyLevels already plays the whole campaign
# through the sanitized program, so the separate campaign run would repeat it.
BUILD_DIR=${TRUST_ASAN_DIR:-build-asan} SANITIZE_CAMPAIGN=${SANITIZE_CAMPAIGN:-0} ./tools/sanitize.sh
echo "ci-trust: sanitizer job done after $(($(date +%s) - start)) s"
if [ "${TRUST_FUZZ:-1}" != 0 ]; then
  BUILD_DIR=${TRUST_FUZZ_DIR:-build-fuzz} ./tools/fuzz.sh "${FUZZ_SECONDS:-30}"
fi
echo "ci-trust: done after $(($(date +%s) - start)) s"
