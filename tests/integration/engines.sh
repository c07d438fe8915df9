#!/bin/bash
# Plays every level of freedoom2.wad and freedoom1.wad through nodes we
# built, in two real engines, and reports per level:
#   - chocolate-doom renders every frame of a short demo through NODES;
#   - dsda-doom in OpenGL mode renders it through GL_NODES, once from the
#     WAD itself and once from a GWA file beside a WAD without GL nodes.
# Proof that the GL engine reads our GL nodes: the same run on a copy whose
# GL_SEGS is garbage must fail, while garbage in the normal SEGS must not
# matter to it.
#
# usage: engines.sh path/to/tarvik
# Exit 0 when every level plays (or, with a SKIP line, when the engines or
# the game data are not installed), 1 on any failure. With CI=true or
# TARVIK_REQUIRE_REAL_WADS=1 (run_all.sh's default) nothing may be missing.
set -u

TARVIK=$(realpath "${1:?usage: engines.sh path/to/tarvik}")
HERE=$(cd "$(dirname "$0")" && pwd)
DATA=${TARVIK_WAD_DIR:-/usr/share/games/doom}
CHOCOLATE=$(command -v chocolate-doom || echo /usr/games/chocolate-doom)
DSDA=$(command -v dsda-doom || echo /usr/games/dsda-doom)
TICS=${ENGINE_DEMO_TICS:-35}
# ENGINE_LEVELS (a pattern such as "MAP0[1-3]|E1M1") limits a quick run.

# A missing engine or WAD skips the check only where the real data is not
# required (TARVIK_REQUIRE_REAL_WADS=0); .ci/run installs everything.
skip() {
  if [ "${CI:-}" = true ] || [ "${TARVIK_REQUIRE_REAL_WADS:-}" = 1 ]; then
    echo "FAIL: $1 is not installed"
    exit 1
  fi
  echo "SKIP: $1 is not installed"
  exit 0
}

for need in "$CHOCOLATE" "$DSDA"; do
  [ -e "$need" ] || skip "$need"
done
# The WADs are required wherever the real-WAD tests are (run_all.sh).
for need in "$DATA/freedoom2.wad" "$DATA/freedoom1.wad"; do
  if [ ! -e "$need" ]; then
    skip "$need"
  fi
done

# One virtual X server for the whole run.
if [ -z "${ENGINES_UNDER_XVFB:-}" ]; then
  command -v xvfb-run >/dev/null || skip xvfb-run
  export ENGINES_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/xdg" SDL_AUDIODRIVER=dummy
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Builds with tarvik; any error, internal or not, fails the run.
build() {
  local log=$1
  shift
  if ! "$TARVIK" "$@" >"$log" 2>&1 || grep -q "ERROR" "$log"; then
    fail "tarvik $*"
    tail -n 5 "$log"
    return 1
  fi
}

# Level markers of a WAD, in directory order.
levels_of() {
  python3 - "$1" <<'EOF'
import re, struct, sys
with open(sys.argv[1], "rb") as f:
    _, count, start = struct.unpack("<4sii", f.read(12))
    f.seek(start)
    for _ in range(count):
        name = struct.unpack("<ii8s", f.read(16))[2].rstrip(b"\0").decode("latin-1")
        if re.fullmatch(r"MAP\d\d|E\dM\d", name):
            print(name)
EOF
}

# Episode and map numbers of a level name.
episode_map() {
  case $1 in
    MAP*) echo "1 $((10#${1#MAP}))" ;;
    E*M*) echo "${1:1:1} ${1:3:1}" ;;
  esac
}

# chocolate-doom ends a timedemo through its error exit, so the text, not
# the exit code, tells whether every tic was played.
play_chocolate() {
  local iwad=$1 pwad=$2 demo=$3 out=$4
  timeout -k 10 120 "$CHOCOLATE" -iwad "$iwad" -file "$pwad" -timedemo "$demo" \
    -nosound -nogui -width 320 -height 200 >"$out" 2>&1
  grep -o "timed [0-9]* gametics" "$out"
}

# dsda-doom's GL renderer under the virtual display can crash in its own
# heap ("free(): corrupted unsorted chunks": once in some 270 plays here,
# with the other plays of the level running beside it; the same level then
# played 26 times in a row, and once under valgrind, which found no bad
# access in it). A play that crashes is played once more, and the log says
# so; a play that ends without its line, or crashes twice, fails as
# before. Its crash handler can hang, so the timeout kills what does not
# end.
play_dsda() {
  local iwad=$1 pwad=$2 demo=$3 out=$4
  local try
  for try in 1 2; do
    timeout -k 10 120 "$DSDA" -iwad "$iwad" -file "$pwad" -vidmode gl -nosound \
      -timedemo "$demo" -width 320 -height 200 >"$out" 2>&1
    grep -q "The game has crashed" "$out" || break
    [ "$try" = 2 ] || echo "  (dsda-doom crashed; played again)" >&2
  done
  grep -o "Timed [0-9]* gametics" "$out"
}

# One play in the background: the result line goes to $prefix.result, the
# engine's output to $prefix.log.
run_play() {
  local engine=$1 iwad=$2 pwad=$3 demo=$4 prefix=$5
  local HOME="$prefix.home"
  mkdir -p "$HOME"
  export HOME
  if [ "$engine" = chocolate ]; then
    play_chocolate "$iwad" "$pwad" "$demo" "$prefix.log" >"$prefix.result"
  else
    play_dsda "$iwad" "$pwad" "$demo" "$prefix.log" >"$prefix.result"
  fi
}

# Adds a finished play to the level's line; a play without its "timed"
# line is a failure.
report_play() {
  local prefix=$1 title=$2 what=$3
  if [ -s "$prefix.result" ]; then
    line+="  $title: $(cat "$prefix.result")"
  else
    fail "$what did not finish the demo"
    tail -n 3 "$prefix.log"
    line+="  $title: FAILED"
    return 1
  fi
}

check_wad() {
  local name=$1 iwad=$DATA/$1.wad
  local full=$WORK/$name-nodes.wad normal=$WORK/$name-normal.wad gwa=$WORK/$name-normal.gwa
  echo "== $name.wad"
  build "$WORK/build-full.log" -forcenormal "$iwad" -o "$full" || return
  build "$WORK/build-normal.log" -forcenormal -nogl "$iwad" -o "$normal" || return
  build "$WORK/build-gwa.log" "$normal" || return
  [ -f "$gwa" ] || { fail "no GWA file $gwa"; return; }

  local level first=""
  for level in $(levels_of "$full"); do
    [[ $level =~ ^(${ENGINE_LEVELS:-.*})$ ]] || continue
    [ -n "$first" ] || first=$level
    read -r episode map <<<"$(episode_map "$level")"
    python3 "$HERE/make_demo.py" doom "$episode" "$map" "$TICS" "$WORK/doom.lmp"
    python3 "$HERE/make_demo.py" prboom "$episode" "$map" "$TICS" "$WORK/prboom.lmp"

    # The three plays wait mostly on the engines' start-up, so they run side
    # by side, each with a home of its own for the engines' settings.
    run_play chocolate "$iwad" "$full" "$WORK/doom.lmp" "$WORK/play-choc" &
    run_play dsda "$iwad" "$full" "$WORK/prboom.lmp" "$WORK/play-gl" &
    run_play dsda "$iwad" "$normal" "$WORK/prboom.lmp" "$WORK/play-gwa" &
    wait

    local line="$level"
    report_play "$WORK/play-choc" "chocolate-doom" "$name $level: chocolate-doom" || true
    report_play "$WORK/play-gl" "dsda-doom GL" "$name $level: dsda-doom on the GL nodes" || true
    if ! grep -q "adding .*\.gwa" "$WORK/play-gwa.log"; then
      fail "$name $level: dsda-doom did not load the GWA file"
    fi
    report_play "$WORK/play-gwa" "dsda-doom GWA" "$name $level: dsda-doom on the GWA file" || true
    echo "$line"
  done

  prove_gl_nodes_are_read "$name" "$first"
}

# On the first level: garbage in SEGS leaves the GL engine unmoved, garbage
# in GL_SEGS (in the WAD, or in the GWA file) breaks it.
prove_gl_nodes_are_read() {
  local name=$1 level=$2 iwad=$DATA/$1.wad
  read -r episode map <<<"$(episode_map "$level")"
  python3 "$HERE/make_demo.py" prboom "$episode" "$map" "$TICS" "$WORK/prboom.lmp"
  local bad=$WORK/garbage.wad bad_gwa_dir=$WORK/gwa-garbage
  local result

  cp "$WORK/$name-nodes.wad" "$bad"
  python3 "$HERE/patch_lump.py" "$bad" "$level" SEGS >/dev/null
  if result=$(play_dsda "$iwad" "$bad" "$WORK/prboom.lmp" "$WORK/dsda.log"); then
    echo "$level with garbage SEGS: dsda-doom GL still plays ($result)"
  else
    fail "$name $level: dsda-doom GL needed the normal SEGS"
  fi

  cp "$WORK/$name-nodes.wad" "$bad"
  python3 "$HERE/patch_lump.py" "$bad" "$level" GL_SEGS >/dev/null
  if result=$(play_dsda "$iwad" "$bad" "$WORK/prboom.lmp" "$WORK/dsda.log"); then
    fail "$name $level: dsda-doom GL played with garbage GL_SEGS ($result)"
  else
    echo "$level with garbage GL_SEGS: dsda-doom GL fails, as it must"
  fi

  mkdir -p "$bad_gwa_dir"
  cp "$WORK/$name-normal.wad" "$WORK/$name-normal.gwa" "$bad_gwa_dir/"
  python3 "$HERE/patch_lump.py" "$bad_gwa_dir/$name-normal.gwa" "GL_$level" GL_SEGS >/dev/null
  if result=$(play_dsda "$iwad" "$bad_gwa_dir/$name-normal.wad" "$WORK/prboom.lmp" "$WORK/dsda.log"); then
    fail "$name $level: dsda-doom GL played with garbage GL_SEGS in the GWA ($result)"
  else
    echo "$level with garbage GL_SEGS in the GWA: dsda-doom GL fails, as it must"
  fi
  rm -rf "$bad" "$bad_gwa_dir"
}

for wad in freedoom2 freedoom1; do
  check_wad "$wad"
  rm -f "$WORK"/"$wad"-*
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "every level played in both engines"
