#!/usr/bin/env bash
# The ThreadSanitizer build in build-tsan/: every unit test and regression
# case (the sweeps over whole real WADs run in the optimised build), then
# one real WAD built on four threads, and one big level whose biggest nodes
# are scored on four threads. Any data race fails the run.
#
# usage: run_tsan.sh [--parallel]   --parallel: only the tests of what runs
#                                  on several threads (the thread crew,
#                                  levels on workers, the line-of-sight
#                                  REJECT), as run_all.sh does
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs=2
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVIK_THREAD_SANITIZE=ON -DTARVIK_BENCHMARKS=OFF -DTARVIK_TESTS=ON
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
if [[ "${1:-}" == --parallel ]]; then
  cmake --build "$root/build-tsan" -j"$jobs" --target tarvik tarvik_tile tarvik_parallel_tests
  "$root/build-tsan/tarvik_parallel_tests"
else
  cmake --build "$root/build-tsan" -j"$jobs" --target tarvik tarvik_tests tarvik_tile
  (cd "$root/build-tsan" && ctest --output-on-failure --no-tests=error -j"$jobs" \
    -E 'Real[A-Za-z]*\.|RealIWAD')
fi
freedm="${TARVIK_WAD_DIR:-/usr/share/games/doom}/freedm.wad"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$root/build-tsan/tarvik" -noprog -forcenormal -threads 4 "$freedm" -o "$out/freedm.wad" > "$out/log.txt"
"$root/build-tsan/tarvik" -noprog -forcenormal -threads 1 "$freedm" -o "$out/one.wad" > "$out/one.txt"
# The logs differ only in the output's name.
diff <(grep -v '^Saving WAD' "$out/log.txt") <(grep -v '^Saving WAD' "$out/one.txt")
cmp "$out/freedm.wad" "$out/one.wad"
# One big level alone: its biggest nodes are scored on several threads.
"$root/build-tsan/tarvik_tile" "${freedm%/*}/freedoom2.wad" "$out/big.wad" MAP12:2 > /dev/null
"$root/build-tsan/tarvik" -noprog -threads 4 "$out/big.wad" -o "$out/big4.wad" > /dev/null
"$root/build-tsan/tarvik" -noprog -threads 1 "$out/big.wad" -o "$out/big1.wad" > /dev/null
cmp "$out/big4.wad" "$out/big1.wad"
echo "ThreadSanitizer: no race; four threads give the one-thread bytes"
