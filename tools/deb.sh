#!/usr/bin/env bash
# Builds the .deb as a Debian packager does, into $DEB_BUILD_DIR/package
# (default build-deb/): the program alone (no tests, so no test libraries
# needed), with the compiler and linker flags dpkg-buildflags gives
# (hardening included), stripped, the debug symbols in prowl-dbgsym.
# Prints the .deb's path.
set -euo pipefail
cd "$(dirname "$0")/.."
DEB_BUILD_DIR=${DEB_BUILD_DIR:-build-deb}
"./tools/setup-deps.sh" package >&2
command -v dpkg-buildflags >/dev/null || { echo "deb: dpkg-buildflags (package dpkg-dev) is missing" >&2; exit 1; }
export DEB_BUILD_MAINT_OPTIONS=${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}
# Given on every configure, not through the environment, which CMake reads
# only into a new build folder.
cmake -S . -B "$DEB_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_INSTALL_PREFIX=/usr -DPROWL_WERROR=ON >/dev/null
cmake --build "$DEB_BUILD_DIR" --target prowl >&2
rm -rf "$DEB_BUILD_DIR/package"
(cd "$DEB_BUILD_DIR" && cpack -G DEB -B package >/dev/null)
ls "$PWD/$DEB_BUILD_DIR"/package/prowl_*.deb
