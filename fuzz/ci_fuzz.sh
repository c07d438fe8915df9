#!/bin/sh
# Builds the fuzz targets with clang and runs each for a short bounded time,
# starting from the regression corpus and fresh seeds. Ends non-zero on any
# finding; the input that found it is kept in <build>/fuzz-artifacts.
#   fuzz/ci_fuzz.sh [seconds per target, default 75]
# TARVIK_FUZZ_BUILD names the build folder (default build-fuzz).
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVIK_FUZZ_BUILD:-$src/build-fuzz}
seconds=${1:-75}

CC=clang CXX=clang++ cmake -S "$src" -B "$build" -DTARVIK_FUZZ=ON -DTARVIK_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j2 --target fuzz_wad fuzz_level fuzz_textmap

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$src/fuzz/make_seeds.sh" "$build" "$work/seeds"
mkdir -p "$work/wad" "$work/level" "$work/textmap" "$build/fuzz-artifacts"

# libFuzzer adds what it finds to the first folder; the others are read only.
run() {
  target=$1
  shift
  echo "== $target for $seconds s"
  "$build/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$target-" "$@"
}
run fuzz_wad -max_len=65536 "$work/wad" "$work/seeds/wad" "$src/tests/regression"
run fuzz_level -max_len=600 "$work/level" "$work/seeds/level"
run fuzz_textmap -max_len=4096 -dict="$src/fuzz/textmap.dict" "$work/textmap" "$src/fuzz/textmap_seeds"
echo "== no findings"
