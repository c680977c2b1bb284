#!/usr/bin/env bash
# Builds the .deb (tools/deb.sh), has lintian check it, installs it with
# apt-get, plays the splash for 5 s from the installed copy in a folder with
# no source tree (and a home of its own), then removes the package again.
# Needs root or sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(./tools/deb.sh | tail -n 1)
echo "package-check: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
# Debian's own checks of a package, its metainfo and its desktop entry.
findings=$(lintian --fail-on error,warning "$deb" 2>&1) ||
  { echo "$findings" >&2; echo "package-check: lintian objects to the package" >&2; exit 1; }
appstreamcli validate --no-net packaging/org.prowl_game.Prowl.metainfo.xml >/dev/null
desktop-file-validate packaging/prowl.desktop

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get install -y -q "$deb" >/dev/null

away=$(mktemp -d)
cleanup() {
  rm -rf "$away"
  "${as_root[@]}" apt-get remove -y -q prowl >/dev/null || true
}
trap cleanup EXIT
# Debian puts games in /usr/games, on a user's PATH but not on root's.
export PATH="$PATH:/usr/games"
installed=$(command -v prowl)
[ "$installed" = /usr/games/prowl ] || { echo "package-check: prowl found at '$installed'" >&2; exit 1; }
(cd "$away" && env -u PROWL_DATA_DIR HOME="$away" XDG_DATA_HOME="$away/data" XDG_CACHE_HOME="$away/cache" \
  prowl run --scene 0 --seconds 5)
(cd "$away" && prowl run --help | grep -q "default: /usr/share/prowl/content/project.yaml")
# Every level's navigation mesh comes with the package: a level's first run on
# an empty cache builds none (and so writes none).
levels=$(grep -c '^ *- {name: Level[0-9]*,' content/project.yaml)
shipped=$(find /usr/share/prowl/navmesh -name 'Level*.navmesh' | wc -l)
[ "$shipped" -eq "$levels" ] || { echo "package-check: $shipped navigation meshes for $levels levels" >&2; exit 1; }
(cd "$away" && env -u PROWL_DATA_DIR HOME="$away" XDG_DATA_HOME="$away/data" XDG_CACHE_HOME="$away/cache" \
  prowl run --scene Level01 --frames 2 --quiet)
if [ -n "$(find "$away/cache" -name '*.navmesh' 2>/dev/null)" ]; then
  echo "package-check: Level01 built its navigation mesh on its first run" >&2
  exit 1
fi
# The version the package says is the program's own.
[ "$(prowl --version)" = "prowl $(dpkg-query -W -f='${Version}' prowl)" ] ||
  { echo "package-check: prowl --version says '$(prowl --version)'" >&2; exit 1; }
cleanup
trap - EXIT
if [ -e /usr/games/prowl ] || [ -e /usr/share/prowl ]; then
  echo "package-check: the package left files behind" >&2
  exit 1
fi
echo "package-check: installed, ran from /usr/games/prowl and removed"
