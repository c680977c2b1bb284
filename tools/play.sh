#!/usr/bin/env bash
# Builds the game and plays it. With no arguments: `prowl play`, a window
# from the splash scene on where there is a display; without one it says so
# and plays mission 1 headless with the bot, printing the log, and ends on
# its own. Any arguments go to `prowl` as they are (try: ./tools/play.sh --help).
set -euo pipefail
cd "$(dirname "$0")/.."
PROWL_DEPS=play "./tools/build.sh" --target prowl
if [ $# -eq 0 ]; then
  set -- play
fi
exec "${BUILD_DIR:-build}/app/prowl" "$@"
