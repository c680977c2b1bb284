#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ (set BUILD_DIR to change), then runs every test and one
# bot campaign with leak checking on. Any report stops the run and fails it.
#
# Knobs, for machines where the full run is too slow:
#   SANITIZE_OPT=-O1      optimisation of the instrumented build (-O1 keeps
#                         the stacks readable and compiles fastest; line
#                         tables only, which halves the build and still
#                         gives every report its files and lines)
#   SANITIZE_CAMPAIGN=0   skip the campaign run
#   SANITIZE_TESTS=REGEX  run only the tests matching REGEX (ctest -R)
#   SANITIZE_EXCLUDE=REGEX  leave out the tests matching REGEX (ctest -E)
#   SANITIZE_CXX=g++      the compiler (default: the system's c++; clang 14
#                         cannot compile some of our coroutines with ASan on)
#   JOBS=N                parallel compile and test jobs (default: nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
"./tools/setup-deps.sh"
BUILD_DIR=${BUILD_DIR:-build-asan}
JOBS=${JOBS:-$(nproc)}
OPT=${SANITIZE_OPT:--O1}
root=$(pwd)

# Warnings are gated by tools/test.sh; GCC's warnings change under the
# sanitizers' instrumentation and would only add false alarms here.
config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$OPT -g1" -DPROWL_WERROR=OFF -DPROWL_SANITIZE=ON)
[ -n "${SANITIZE_CXX:-}" ] && config+=(-DCMAKE_CXX_COMPILER="$SANITIZE_CXX")
cmake -S . -B "$BUILD_DIR" -G Ninja "${config[@]}" >/dev/null
start=$(date +%s)
cmake --build "$BUILD_DIR" --parallel "$JOBS" --target prowl prowl_tests
echo "sanitize: build took $(($(date +%s) - start)) s"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:verify_asan_link_order=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks inside third-party libraries (Mesa, SDL, X) only; ours are never
# suppressed.
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0

# Drawing tests need a display; a private virtual one keeps runs apart.
run_x() {
  if [ -n "${DISPLAY:-}" ] && [ "${SANITIZE_XVFB:-1}" = 0 ]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1280x720x24" "$@"
  fi
}

# The GL loader unloads Mesa's software driver before the leak check runs,
# which leaves the driver's own one-time buffers with nameless stacks that
# look like leaks. Loaded up front, it stays until exit, so its buffers are
# still reachable and nothing needs suppressing.
driver=$(find /usr/lib -name swrast_dri.so -print -quit 2>/dev/null || true)
preload=()
[ -n "$driver" ] && preload=(env "LD_PRELOAD=$driver")
filter=()
[ -n "${SANITIZE_TESTS:-}" ] && filter+=(-R "$SANITIZE_TESTS")
[ -n "${SANITIZE_EXCLUDE:-}" ] && filter+=(-E "$SANITIZE_EXCLUDE")
start=$(date +%s)
status=0
run_x "${preload[@]}" ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" "${filter[@]}" || status=$?
echo "sanitize: tests took $(($(date +%s) - start)) s (exit $status)"
[ "$status" -eq 0 ] || exit "$status"

if [ "${SANITIZE_CAMPAIGN:-1}" != 0 ]; then
  prefs=$(mktemp -d)
  trap 'rm -rf "$prefs"' EXIT
  start=$(date +%s)
  status=0
  run_x "$BUILD_DIR/app/prowl" run --bot --campaign --quiet --prefs "$prefs/prefs.sqlite" || status=$?
  echo "sanitize: campaign took $(($(date +%s) - start)) s (exit $status)"
  [ "$status" -eq 0 ] || exit "$status"
fi
echo "sanitize: clean"
