#!/usr/bin/env bash
# Builds the fuzz targets (libFuzzer, with AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ (set BUILD_DIR to change) and
# runs each for SECONDS_PER_TARGET seconds (default 60), FUZZ_PARALLEL of
# them at a time (default: JOBS, else one per core):
#
#   ./tools/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#
# The seeds are made fresh from the shipped content on every run; the corpus
# each target grows is kept in build-fuzz/corpus/ between runs. A crash, leak
# or hang is saved under build-fuzz/findings/ and makes the script fail;
# replay one with `build-fuzz/fuzz/TARGET FILE`.
set -euo pipefail
cd "$(dirname "$0")/.."
"./tools/setup-deps.sh"
SECONDS_PER_TARGET=${1:-60}
shift || true
BUILD_DIR=${BUILD_DIR:-build-fuzz}
JOBS=${JOBS:-$(nproc)}
FUZZ_PARALLEL=${FUZZ_PARALLEL:-$JOBS}
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_scene_file fuzz_anim_controller fuzz_state_machine fuzz_rig_files fuzz_run_script fuzz_prefs_open
  fuzz_navmesh_cache fuzz_font fuzz_wav fuzz_png fuzz_heights)

# Warnings are gated by tools/test.sh with the project's own compiler.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DPROWL_WERROR=OFF -DPROWL_FUZZ=ON >/dev/null
start=$(date +%s)
cmake --build "$BUILD_DIR" --parallel "$JOBS" --target prowl "${targets[@]}"
echo "fuzz: build took $(($(date +%s) - start)) s"

out=$(realpath "$BUILD_DIR")
seeds=$out/seeds
rm -rf "$seeds"
mkdir -p "$seeds" "$out/corpus" "$out/findings"
# The targets' scratch folders go under one folder of this run, removed at
# the end even after a crash. A memory file system when there is one: the
# preference store syncs every set to disk, which would be most of its time.
scratch=$(mktemp -d /dev/shm/prowl-fuzz.XXXXXX 2>/dev/null || mktemp -d "$out/scratch.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch

# Copies every file under the given folders into one flat seed folder.
seed_from() {
  local dest=$seeds/$1
  shift
  mkdir -p "$dest"
  find "$@" -type f -print0 | while IFS= read -r -d '' f; do
    cp "$f" "$dest/$(echo "$f" | tr '/' '_')"
  done
}
seed_from fuzz_scene_file content/scenes content/prefabs content/project.yaml
seed_from fuzz_anim_controller content/anim
# A controller behind the four bytes that pick the frames, speed and changes.
mkdir -p "$seeds/fuzz_state_machine"
for f in content/anim/*.yaml; do { printf "\001\000\001\007"; cat "$f"; } >"$seeds/fuzz_state_machine/$(basename "$f")"; done
# A look file and a clip file begin with the byte that picks the parser.
mkdir -p "$seeds/fuzz_rig_files"
for f in content/looks/*.yaml; do { printf "0"; cat "$f"; } >"$seeds/fuzz_rig_files/look_$(basename "$f")"; done
for f in content/clips/*.yaml; do { printf "1"; cat "$f"; } >"$seeds/fuzz_rig_files/clips_$(basename "$f")"; done
seed_from fuzz_run_script tests/fixtures/scripts
# A store as the game leaves it: from the splash into the main menu, which
# writes the first stored keys.
mkdir -p "$seeds/fuzz_prefs_open"
ASAN_OPTIONS=detect_leaks=0 "$BUILD_DIR/app/prowl" run --seconds 5 --quiet \
  --prefs "$seeds/fuzz_prefs_open/prefs.sqlite" >/dev/null
rm -f "$seeds"/fuzz_prefs_open/*-wal "$seeds"/fuzz_prefs_open/*-shm
# The meshes shipped with the first missions, each behind the target's mode
# byte: 1 gives it the target's geometry key, 3 also a right size and
# checksum, so mutations reach the checks of the tile itself. (A shipped
# mesh is a cache file of the same format, named after its level.)
mkdir -p "$seeds/fuzz_navmesh_cache"
for level in Level01 Level05 Level32; do
  f=$BUILD_DIR/share/prowl/navmesh/$level.navmesh
  for mode in 1 3; do
    { printf "\\$(printf %o "$mode")"; cat "$f"; } >"$seeds/fuzz_navmesh_cache/$mode-$level.navmesh"
  done
done

# Small fonts of a few glyphs each (a shipped font of thousands takes
# milliseconds to bake, which would hold the target to a few hundred runs a
# second), and the shipped icon font, which has no letters of its own.
mkdir -p "$seeds/fuzz_font"
./tools/fuzz-seed-font.py "$seeds/fuzz_font/simple.ttf"
./tools/fuzz-seed-font.py "$seeds/fuzz_font/compound.ttf" --compound
cp /usr/share/fonts/truetype/fork-awesome/forkawesome-webfont.ttf "$seeds/fuzz_font/"
seed_from fuzz_wav content/sounds
# Small images of each colour type and bit depth the decoder meets, made
# here, since the shipped content has no texture file of its own.
mkdir -p "$seeds/fuzz_png"
python3 - "$seeds/fuzz_png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
def png(name, w, h, depth, colour, channels, palette=b""):
    row = bytes((x * 37 + y * 11) % 256 for x in range((w * channels * depth + 7) // 8) for y in [0])
    raw = b"".join(bytes([y % 5]) + row for y in range(h))
    body = chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, 0))
    if palette:
        body += chunk(b"PLTE", palette)
    body += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    open(f"{sys.argv[1]}/{name}.png", "wb").write(b"\x89PNG\r\n\x1a\n" + body)
png("rgba8", 16, 16, 8, 6, 4)
png("rgb8", 12, 7, 8, 2, 3)
png("grey1", 9, 9, 1, 0, 1)
png("greyalpha16", 5, 3, 16, 4, 2)
png("palette4", 8, 8, 4, 3, 1, bytes(range(48)))
PY
# Heights files behind the byte that picks the terrain's samples per edge:
# the pond fixture's 5 x 5 (byte 3), and 33 x 33 made here (byte 31).
mkdir -p "$seeds/fuzz_heights"
{ printf "\\003"; cat tests/fixtures/physics/pond.heights; } >"$seeds/fuzz_heights/pond"
python3 -c "print('\\n'.join(' '.join(f'{(x * y) % 17 - 8.25:g}' for x in range(33)) for y in range(33)))" |
  { printf "\\037"; cat; } >"$seeds/fuzz_heights/hills"

# Options of one target. A scene's cost grows with its length, and the
# first 2 KiB of a level already reach its prefabs, objects, fields and
# references; longer inputs would only slow the search down.
options_for() {
  case $1 in
    fuzz_scene_file) echo "-max_len=2048" ;;
  esac
}

# Runs one target; its exit status goes to $out/TARGET.status.
fuzz_one() {
  local t=$1 status=0
  # shellcheck disable=SC2046
  "$BUILD_DIR/fuzz/$t" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
    $(options_for "$t") -print_final_stats=1 -artifact_prefix="$out/findings/$t-" \
    "$out/corpus/$t" "$seeds/$t" >"$out/$t.log" 2>&1 || status=$?
  echo "$status" >"$out/$t.status"
}

# The targets run FUZZ_PARALLEL at a time (each uses one core).
running=0
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t" "$seeds/$t"
  if [ "$running" -ge "$FUZZ_PARALLEL" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  running=$((running + 1))
done
wait

failed=()
summary=()
for t in "${targets[@]}"; do
  log=$out/$t.log
  status=$(cat "$out/$t.status")
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  persec=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  corpus=$(find "$out/corpus/$t" -type f | wc -l)
  if [ "$status" -eq 0 ]; then
    line="$t: ${execs:-?} executions (${persec:-?}/s), corpus $corpus files, no findings"
  else
    artifact=$(sed -n 's/.*Test unit written to //p' "$log" | tail -1)
    line="$t: FINDING after ${execs:-?} executions (exit $status): ${artifact:-see $log}"
    grep -m1 -E "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error" "$log" >&2 || true
    failed+=("$t")
  fi
  summary+=("$line")
done

echo
echo "fuzz summary (${SECONDS_PER_TARGET} s per target, $FUZZ_PARALLEL at a time):"
printf '  %s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]} (logs in $out/)" >&2
  exit 1
fi
