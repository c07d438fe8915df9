#!/bin/bash
# Plays big levels, made of copies of freedoom2's MAP12 (and MAP15) placed
# side by side by tarvik_tile, through nodes we built, in three engines
# that remove the classic limits: crispy-doom and woof read the normal
# nodes (classic, or XNOD past the classic fields), dsda-doom in OpenGL
# mode reads the GL nodes where they are version 2, and the normal nodes
# where they are version 5, which it does not read.
#
# usage: big_levels.sh path/to/tarvik   (tarvik_tile is built beside it)
# Exit 0 when every level plays (or, with a SKIP line, when something is
# not installed), 1 on any failure. With CI=true or
# TARVIK_REQUIRE_REAL_WADS=1 (run_all.sh's default) nothing may be missing.
set -u

TARVIK=$(realpath "${1:?usage: big_levels.sh path/to/tarvik}")
TILE=$(dirname "$TARVIK")/tarvik_tile
HERE=$(cd "$(dirname "$0")" && pwd)
DATA=${TARVIK_WAD_DIR:-/usr/share/games/doom}
IWAD=$DATA/freedoom2.wad
CRISPY=$(command -v crispy-doom || echo /usr/games/crispy-doom)
WOOF=$(command -v woof || echo /usr/games/woof)
DSDA=$(command -v dsda-doom || echo /usr/games/dsda-doom)
TICS=${ENGINE_DEMO_TICS:-35}
# The tiled levels, one per line: the levels and copy counts to tile.
SIZES=${BIG_LEVEL_SIZES:-"MAP12:1
MAP12:2
MAP12:3
MAP12:4
MAP12:6
MAP12:2 MAP15"}

skip() {
  if [ "${CI:-}" = true ] || [ "${TARVIK_REQUIRE_REAL_WADS:-}" = 1 ]; then
    echo "FAIL: $1 is not installed"
    exit 1
  fi
  echo "SKIP: $1 is not installed"
  exit 0
}

for need in "$TILE" "$CRISPY" "$WOOF" "$DSDA" "$IWAD"; do
  [ -e "$need" ] || skip "$need"
done

# One virtual X server for the whole run: crispy-doom and dsda-doom need
# one; woof runs on SDL's dummy video driver.
if [ -z "${BIG_LEVELS_UNDER_XVFB:-}" ]; then
  command -v xvfb-run >/dev/null || skip xvfb-run
  export BIG_LEVELS_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_RUNTIME_DIR="$WORK/xdg" SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

python3 "$HERE/make_demo.py" doom 1 1 "$TICS" "$WORK/doom.lmp"
python3 "$HERE/make_demo.py" prboom 1 1 "$TICS" "$WORK/prboom.lmp"

# Each engine ends a timedemo with a "timed N gametics" line (through its
# error exit for crispy-doom and woof), so the text, not the exit code,
# tells whether every tic was played. Each play has a home of its own for
# the engine's settings and writes its output to $prefix.log.
play() {
  local engine=$1 pwad=$2 prefix=$3
  export HOME="$prefix.home"
  mkdir -p "$HOME"
  case $engine in
    crispy)
      timeout -k 10 300 "$CRISPY" -iwad "$IWAD" -file "$pwad" -timedemo "$WORK/doom.lmp" \
        -nosound -nogui >"$prefix.log" 2>&1 ;;
    woof)
      SDL_VIDEODRIVER=dummy timeout -k 10 300 "$WOOF" -iwad "$IWAD" -file "$pwad" \
        -timedemo "$WORK/doom.lmp" -nosound -nogui >"$prefix.log" 2>&1 ;;
    dsda)
      timeout -k 10 300 "$DSDA" -iwad "$IWAD" -file "$pwad" -vidmode gl -nosound \
        -timedemo "$WORK/prboom.lmp" -width 320 -height 200 >"$prefix.log" 2>&1 ;;
  esac
}

# A finished play's line, or a failure.
report() {
  local engine=$1 prefix=$2 what=$3 timed
  timed=$(grep -io "timed [0-9]* gametics" "$prefix.log" | head -n 1)
  if [ "$timed" = "" ]; then
    fail "$what: $engine did not finish the demo"
    tail -n 3 "$prefix.log"
    return 1
  fi
  # The engine's own words on the nodes it loaded, where it says.
  local nodes
  nodes=$(grep -o "P_SetupLevel: .*" "$prefix.log" | head -n 1 | sed 's/^P_SetupLevel: //')
  echo "  $engine: $timed${nodes:+ ($nodes)}"
}

while IFS= read -r size; do
  [ -n "$size" ] || continue
  name=$(echo "$size" | tr ' :' '_x')
  echo "== $size"
  # shellcheck disable=SC2086  # the size is a list of arguments
  if ! "$TILE" "$IWAD" "$WORK/$name.wad" $size >"$WORK/tile.log" 2>&1; then
    fail "tarvik_tile $size"
    cat "$WORK/tile.log"
    continue
  fi
  if ! "$TARVIK" -noprog "$WORK/$name.wad" -o "$WORK/$name-nodes.wad" >"$WORK/build.log" 2>&1 ||
    grep -q "ERROR" "$WORK/build.log"; then
    fail "tarvik on $size"
    tail -n 5 "$WORK/build.log"
    continue
  fi
  grep "written as\|^Built" "$WORK/build.log" | sed 's/^/  tarvik: /'
  for engine in crispy woof dsda; do
    play "$engine" "$WORK/$name-nodes.wad" "$WORK/play-$engine" &
  done
  wait
  for engine in crispy woof dsda; do
    report "$engine" "$WORK/play-$engine" "$size" || true
  done
  rm -rf "$WORK/$name.wad" "$WORK/$name-nodes.wad" "$WORK"/play-*
done <<<"$SIZES"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "every big level played in crispy-doom, woof and dsda-doom"
