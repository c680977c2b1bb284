#!/usr/bin/env bash
# Fails when a C++ file differs from what .clang-format makes of it.
# With --fix, reformats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find platform game app tests bench tools fuzz \( -name '*.h' -o -name '*.cpp' \) -type f 2>/dev/null | sort)
[ ${#files[@]} -eq 0 ] && exit 0
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run --Werror "${files[@]}"
fi
