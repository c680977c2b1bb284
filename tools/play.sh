#!/usr/bin/env bash
# Builds the game and runs it. With no arguments: a headless run of the demo
# scene that prints its log. Any arguments go to `prowl` as they are
# (try: ./tools/play.sh --help).
set -euo pipefail
cd "$(dirname "$0")/.."
"./tools/build.sh" --target prowl
if [ $# -eq 0 ]; then
  set -- run --scene Demo --seconds 5
fi
exec "${BUILD_DIR:-build}/app/prowl" "$@"
