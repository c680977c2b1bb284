#!/usr/bin/env bash
# CI's trust job: every test and one bot campaign under AddressSanitizer,
# UndefinedBehaviorSanitizer and leak checking, then each fuzz target for a
# bounded time. One clang build in build-trust/ (set BUILD_DIR to change)
# serves both, so a cold run compiles the project once.
#
#   FUZZ_SECONDS=30   seconds per fuzz target
#   TRUST_FUZZ=0      skip the fuzzing
#   and the knobs of tools/sanitize.sh (SANITIZE_OPT, SANITIZE_CAMPAIGN,
#   SANITIZE_TESTS, SANITIZE_EXCLUDE, JOBS)
set -euo pipefail
cd "$(dirname "$0")/.."
export BUILD_DIR=${BUILD_DIR:-build-trust}
start=$(date +%s)
SANITIZE_FUZZ=1 SANITIZE_OPT=-O1 ./tools/sanitize.sh
echo "ci-trust: sanitizer job done after $(($(date +%s) - start)) s"
if [ "${TRUST_FUZZ:-1}" != 0 ]; then
  ./tools/fuzz.sh "${FUZZ_SECONDS:-30}"
fi
echo "ci-trust: done after $(($(date +%s) - start)) s"
