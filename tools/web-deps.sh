#!/usr/bin/env bash
# Builds the libraries the browser build links into static wasm libraries
# under build-web/deps/, from Debian's source packages of the very versions
# the desktop build uses, so both builds run the same code. Emscripten's own
# ports would download at build time, which this machine cannot do.
#
# A library whose stamp names the version asked for is not built again.
# Recast/Detour's source package cannot be fetched from every archive: its
# source folder comes from PROWL_RECAST_SOURCE, or from apt-get source.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
WEB_DIR=${WEB_DIR:-$ROOT/build-web}
# PROWL_WEB_DEPS_DIR keeps them elsewhere, e.g. across clones (CI does).
DEPS=${PROWL_WEB_DEPS_DIR:-$WEB_DIR/deps}
SRC=$DEPS/src
PREFIX=$DEPS/prefix
JOBS=${JOBS:-4}
# Emscripten's JavaScript tools need Debian's node modules (acorn), which a
# node from elsewhere does not look for.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
# Debian's emscripten ships its system libraries built, in a read-only
# cache; an EM_CACHE set by the caller is used as it is.
mkdir -p "$SRC" "$PREFIX"

as_root=()
if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null; then as_root=(sudo); fi

# The versions the desktop build links: the source versions of the -dev
# packages installed here.
source_version() {
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true
}

ensure_deb_src() {
  local list=/etc/apt/sources.list.d/prowl-deb-src.sources
  [ -f "$list" ] && return 0
  local from=/etc/apt/sources.list.d/debian.sources
  if [ ! -f "$from" ]; then
    echo "web-deps: no $from to take the archive from; add a deb-src entry by hand" >&2
    return 1
  fi
  echo "web-deps: adding deb-src entries for the archive in $from"
  sed 's/^Types: deb$/Types: deb-src/' "$from" | "${as_root[@]}" tee "$list" >/dev/null
  "${as_root[@]}" apt-get update -q >/dev/null
}

# Unpacks source package $1 at version $2 into $SRC/$1-$2 (once) and echoes
# the folder.
fetch_source() {
  local pkg=$1 version=$2 dir=$SRC/$1-${2//:/_}
  if [ ! -f "$dir/.unpacked" ]; then
    ensure_deb_src >&2
    rm -rf "$dir" "$SRC/tmp-$pkg"
    mkdir -p "$SRC/tmp-$pkg"
    (cd "$SRC/tmp-$pkg" && apt-get source -q --only-source "$pkg=$version" >&2)
    local unpacked
    unpacked=$(find "$SRC/tmp-$pkg" -mindepth 1 -maxdepth 1 -type d | head -1)
    [ -n "$unpacked" ] || { echo "web-deps: apt-get source $pkg=$version unpacked nothing" >&2; exit 1; }
    mv "$unpacked" "$dir"
    rm -rf "$SRC/tmp-$pkg"
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

stamp_ok() { [ "$(cat "$DEPS/$1.stamp" 2>/dev/null)" = "$2" ]; }
stamp() { echo "$2" >"$DEPS/$1.stamp"; }

# Sets v to the source version of -dev package DEVPKG installed here and src
# to source package SRCPKG unpacked at it; false, with nothing fetched, when
# NAME's stamp already names that version. Called as `source_for ... ||
# return 0`, where a failure would not stop the script by itself.
source_for() {  # NAME LABEL DEVPKG SRCPKG
  v=$(source_version "$3")
  stamp_ok "$1" "$v" && return 1
  echo "web-deps: $2 $v"
  src=$(fetch_source "$4" "$v") || exit 1
}

# Runs a build step with its output appended to LOG; on a failure shows the
# log's end and stops.
logged() {  # LOG COMMAND...
  local log=$1
  shift
  "$@" >>"$log" 2>&1 || { tail -30 "$log"; exit 1; }
}

# Builds and installs one CMake project into the prefix. The optimisation
# goes in the Release flags only, so that configure's many test programs
# link unoptimised, which with emscripten is several times quicker.
cmake_dep() {
  local name=$1 src=$2
  shift 2
  local log=$DEPS/$name.log
  rm -rf "$DEPS/build-$name" "$log"
  logged "$log" emcmake cmake -S "$src" -B "$DEPS/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF "-DCMAKE_C_FLAGS_RELEASE=-O2" "-DCMAKE_CXX_FLAGS_RELEASE=-O2" "$@"
  logged "$log" cmake --build "$DEPS/build-$name" -j"$JOBS"
  logged "$log" cmake --install "$DEPS/build-$name"
  rm -rf "$DEPS/build-$name"
}

build_zlib() {
  local v src
  source_for zlib zlib zlib1g-dev zlib || return 0
  # Its CMake file insists on a shared library with Windows resources that
  # the source package leaves out; the library is a dozen plain C files.
  local b=$DEPS/build-zlib f
  rm -rf "$b" && mkdir -p "$b" "$PREFIX/lib" "$PREFIX/include"
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
    emcc -O2 -DHAVE_UNISTD_H -c "$src/$f.c" -o "$b/$f.o"
  done
  emar rcs "$PREFIX/lib/libz.a" "$b"/*.o
  cp "$src/zlib.h" "$src/zconf.h" "$PREFIX/include/"
  rm -rf "$b"
  stamp zlib "$v"
}

build_sdl2() {
  local v src
  source_for sdl2 SDL2 libsdl2-dev libsdl2 || return 0
  cmake_dep sdl2 "$src" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
  stamp sdl2 "$v"
}

build_bullet() {
  local v src
  source_for bullet Bullet libbullet-dev bullet || return 0
  # Only the rigid-body libraries the game links: the rest of Bullet (soft
  # bodies, its GPU pipeline, inverse dynamics) would double the time.
  local b=$DEPS/build-bullet
  rm -rf "$b"
  rm -f "$DEPS/bullet.log"
  logged "$DEPS/bullet.log" emcmake cmake -S "$src" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
    -DUSE_GRAPHICAL_BENCHMARK=OFF -DBULLET2_MULTITHREADING=OFF
  logged "$DEPS/bullet.log" cmake --build "$b" -j"$JOBS" --target BulletDynamics BulletCollision LinearMath
  mkdir -p "$PREFIX/lib" "$PREFIX/include/bullet"
  find "$b" -name 'lib*.a' -exec cp {} "$PREFIX/lib/" \;
  (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$PREFIX/include/bullet/" \;)
  rm -rf "$b"
  stamp bullet "$v"
}

build_yaml_cpp() {
  local v src
  source_for yaml-cpp yaml-cpp libyaml-cpp-dev yaml-cpp || return 0
  cmake_dep yaml-cpp "$src" -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF -DYAML_CPP_BUILD_CONTRIB=OFF \
    -DYAML_BUILD_SHARED_LIBS=OFF
  stamp yaml-cpp "$v"
}

build_libyaml() {
  local v src
  source_for libyaml libyaml libyaml-dev libyaml || return 0
  cmake_dep libyaml "$src" -DBUILD_TESTING=OFF -DINSTALL_CMAKE_DIR=lib/cmake/yaml
  stamp libyaml "$v"
}

# SQLite's source package is its full tree; its one-file form is generated
# with tclsh, then compiled directly, which is how Debian builds it too.
build_sqlite() {
  local v src
  source_for sqlite SQLite libsqlite3-dev sqlite3 || return 0
  local b=$DEPS/build-sqlite
  rm -rf "$b" && mkdir -p "$b"
  rm -f "$DEPS/sqlite.log"
  logged "$DEPS/sqlite.log" sh -c 'cd "$1" && "$2/configure" --disable-tcl --disable-readline && make sqlite3.c' \
    configure "$b" "$src"
  # No threads and no mmap in the browser; the store's own locking stays.
  emcc -O2 -c "$b/sqlite3.c" -o "$b/sqlite3.o" -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_MAX_MMAP_SIZE=0 -DSQLITE_DEFAULT_FOREIGN_KEYS=0
  mkdir -p "$PREFIX/lib" "$PREFIX/include"
  emar rcs "$PREFIX/lib/libsqlite3.a" "$b/sqlite3.o"
  cp "$b/sqlite3.h" "$b/sqlite3ext.h" "$PREFIX/include/"
  rm -rf "$b"
  stamp sqlite "$v"
}

build_recast() {
  local v
  v=$(source_version librecast-dev)
  # The same snapshot from either place; the stamp names the version only.
  stamp_ok recast "$v" && return 0
  local src=${PROWL_RECAST_SOURCE:-}
  if [ -z "$src" ]; then
    src=$(fetch_source recastnavigation "$v") || {
      echo "web-deps: set PROWL_RECAST_SOURCE to a Recast/Detour source folder of the same snapshot" \
        "(in this project's workplace: ../shared/vendor/recastnavigation-e75adf8)" >&2
      exit 1
    }
  fi
  [ -f "$src/Recast/Include/Recast.h" ] ||
    { echo "web-deps: PROWL_RECAST_SOURCE=$src has no Recast/Include/Recast.h" >&2; exit 1; }
  echo "web-deps: Recast/Detour from $src"
  cmake_dep recast "$src" -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF -DRECASTNAVIGATION_EXAMPLES=OFF
  stamp recast "$v"
}

command -v emcmake >/dev/null || { echo "web-deps: emscripten is not installed (apt-get install emscripten)" >&2; exit 1; }
build_zlib
build_libyaml
build_yaml_cpp
build_sqlite
build_recast
build_bullet
build_sdl2
echo "web-deps: libraries ready in $PREFIX"
