#!/usr/bin/env bash
# Builds the game and runs it. With no arguments: a headless run from the
# splash scene into the main menu, printing the log and where it ended. Any arguments go to `prowl` as they are
# (try: ./tools/play.sh --help).
set -euo pipefail
cd "$(dirname "$0")/.."
"./tools/build.sh" --target prowl
if [ $# -eq 0 ]; then
  set -- run --seconds 8
fi
exec "${BUILD_DIR:-build}/app/prowl" "$@"
