#!/usr/bin/env bash
# Installs the Debian packages Prowl needs: `setup-deps.sh play` those that
# building and playing it need, `setup-deps.sh test` (the default) those and
# the test and lint tools too, `setup-deps.sh package` those that build and
# check a .deb, `setup-deps.sh web` those that build the browser site and
# play it in headless chromium (tools/web.sh, tools/web-ci.sh). Safe to run again: it does nothing when all are installed.
set -euo pipefail

PLAY_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libyaml-cpp-dev libyaml-dev libsqlite3-dev zlib1g-dev libbullet-dev librecast-dev libopenal-dev
  libsdl2-dev libgl-dev libgl1-mesa-dri libglx-mesa0 libstb-dev libfreetype-dev fonts-dejavu-core fonts-fork-awesome
)
TEST_PACKAGES=(
  xvfb xauth python3
  libgtest-dev libgmock-dev libbenchmark-dev libfyaml-dev
  clang-format clang-14 clang-tidy-14 libclang-rt-14-dev
  glslang-tools
)
# What checks a .deb (tools/package-check.sh): heavy, and no test needs it.
PACKAGE_PACKAGES=(lintian appstream desktop-file-utils)
# The browser build: emscripten, Debian's sources of the wasm libraries
# (dpkg-dev; tcl builds SQLite's), the icons drawn from the SVG, the credits
# page written from THIRD_PARTY.md, and the browser the bake and the test drive.
WEB_PACKAGES=(emscripten dpkg-dev tcl librsvg2-bin python3 python3-markdown chromium chromium-driver python3-selenium)

case ${1:-test} in
  play) PACKAGES=("${PLAY_PACKAGES[@]}") ;;
  test) PACKAGES=("${PLAY_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  package) PACKAGES=("${PLAY_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}") ;;
  web) PACKAGES=("${PLAY_PACKAGES[@]}" "${WEB_PACKAGES[@]}") ;;
  *)
    echo "usage: setup-deps.sh [play|test|package|web]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "setup-deps: these packages are missing and I am not root: ${missing[*]}" >&2
  exit 1
fi
echo "setup-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
