#!/usr/bin/env bash
# Builds and tests everything: the optimised build in build/ with every test
# and the integration scripts; then, under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/, every test but the sweeps over
# whole real WADs, one real WAD built end to end; under ThreadSanitizer in
# build-tsan/ the tests of what runs in parallel and one real WAD on four
# threads; and a short fuzzing run. Installs what it needs when missing;
# exits non-zero on the first failure.
#
# The suite is complete only with the real WADs (Debian's freedoom and
# freedm): by default, and always with CI=true, a test or step that cannot
# run for want of them fails the run. On a machine without them,
# TARVIK_REQUIRE_REAL_WADS=0 lets those tests skip, and says so at the end.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs=2

# What the build and the tests need, installed when missing (as root or
# through sudo); the real data and engines only where they are required.
packages=(
  build-essential cmake libgtest-dev libbenchmark-dev python3  # build and unit tests
  zlib1g-dev                                                 # compressed nodes, and the tests' reader
  clang libclang-rt-14-dev                                   # the short fuzzing run
)
real_data=(
  freedoom freedm                                            # real levels
  chocolate-doom crispy-doom woof-doom dsda-doom xvfb xauth  # engines that play our nodes
)
export TARVIK_REQUIRE_REAL_WADS="${TARVIK_REQUIRE_REAL_WADS:-1}"
if [[ "${CI:-}" == true ]]; then TARVIK_REQUIRE_REAL_WADS=1; fi
required() { [[ "$TARVIK_REQUIRE_REAL_WADS" == 1 ]]; }
skipped_steps=()
if required; then packages+=("${real_data[@]}"); fi
"$root/tools/ensure_packages.sh" "${packages[@]}"

step() { printf '\n=== %s ===\n' "$*"; }

# Something the suite needs is missing: fatal when required, else noted.
missing() {
  if required; then
    echo "FAIL: $* (TARVIK_REQUIRE_REAL_WADS=1)" >&2
    exit 1
  fi
  echo "SKIPPED: $*" >&2
  skipped_steps+=("$*")
}

# Runs ctest in the given build folder; a test that skipped counts as one
# that did not pass.
run_ctest() {
  local dir=$1 log
  shift
  log="$(mktemp)"
  # A folder without tests is a failure, not an empty success.
  (cd "$dir" && ctest --output-on-failure --no-tests=error -j"$jobs" "$@") 2>&1 | tee "$log"
  local skipped
  skipped="$(grep -c -- '\*\*\*Skipped' "$log" || true)"
  rm -f "$log"
  if [[ "$skipped" -gt 0 ]]; then missing "$skipped tests skipped in $dir"; fi
}

# The editor's test maps (GPL-3.0) are not ours to commit nor a package to
# install: they are used where they lie beside the checkout. Without them
# their one test is left out, and the end of the run says so.
export TARVIK_EDITOR_MAPS="${TARVIK_EDITOR_MAPS:-$root/../shared/editor-test-maps}"
editor_maps_filter=()
if ! ls "$TARVIK_EDITOR_MAPS"/*.wad > /dev/null 2>&1; then
  editor_maps_filter=(-E 'EditorTestMaps')
  skipped_steps+=("the editor test maps: none in $TARVIK_EDITOR_MAPS")
fi

step "Optimised build (build/)"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DTARVIK_SANITIZE=OFF -DTARVIK_TESTS=ON
cmake --build "$root/build" -j"$jobs"
run_ctest "$root/build" "${editor_maps_filter[@]}"

# --- Integration checks on real levels -------------------------------------
# Every executable tests/integration/*.sh runs against the optimised build and
# receives the path of the built tarvik as $1.
step "Integration scripts"
shopt -s nullglob
for script in "$root"/tests/integration/*.sh; do
  if [[ -x "$script" ]]; then
    step "$(basename "$script")"
    "$script" "$root/build/tarvik"
  else
    missing "$(basename "$script") is not executable (chmod +x it)"
  fi
done
shopt -u nullglob
# --- End of integration checks ----------------------------------------------

step "Sanitizer build (build-asan/)"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_SANITIZE=ON -DTARVIK_TESTS=ON
cmake --build "$root/build-asan" -j"$jobs"
# The sanitizers run every unit test and regression case; the checks that
# sweep whole WADs of real levels (suites named *Real or *RealLevels, the
# *RealIWAD tests) ran in the optimised build above, and one real WAD is
# built here end to end instead.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_ctest "$root/build-asan" -E 'Real[A-Za-z]*\.|RealIWAD'
freedm="${TARVIK_WAD_DIR:-/usr/share/games/doom}/freedm.wad"
if [[ -f "$freedm" ]]; then
  step "Sanitizer build on a real WAD"
  out="$(mktemp -d)"
  "$root/build-asan/tarvik" -noprog -forcenormal "$freedm" -o "$out/freedm.wad" > "$out/log.txt"
  rm -rf "$out"
else
  missing "the sanitizer build on a real WAD: $freedm is not installed"
fi

# The thread sanitizer on what runs in parallel: the thread crew, levels on
# workers, the line-of-sight REJECT; then a real WAD on four threads
# against one, and a big level whose nodes are scored on four threads
# (tests/run_tsan.sh without --parallel runs every unit test).
step "Thread-sanitizer build (build-tsan/)"
if [[ -f "$freedm" ]]; then
  "$root/tests/run_tsan.sh" --parallel
else
  missing "the thread-sanitizer run on a real WAD: $freedm is not installed"
fi

# A short bounded fuzzing run of both targets (clang with its fuzzer
# runtime). Skipped on a machine without them, required in CI.
if command -v clang++ > /dev/null && [[ -n "$(find /usr/lib -name 'libclang_rt.fuzzer*' -print -quit 2> /dev/null)" ]]; then
  step "Short fuzzing run"
  "$root/fuzz/ci_fuzz.sh" "${TARVIK_FUZZ_SECONDS:-20}"
elif [[ "${CI:-}" == true ]]; then
  echo "clang and its fuzzer runtime are missing" >&2
  exit 1
else
  skipped_steps+=("the short fuzzing run: clang or its fuzzer runtime is missing")
fi

if [[ ${#skipped_steps[@]} -gt 0 ]]; then
  step "Passed, but incomplete"
  printf '  skipped: %s\n' "${skipped_steps[@]}"
  exit 0
fi
step "All tests passed"
