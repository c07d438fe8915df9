#!/bin/sh
# Times tarvik's full build of freedoom2.wad (normal and GL nodes, BLOCKMAP,
# REJECT) against the peer node builder zdbsp in the same run, and measures
# the peak memory of each.
#
#   bench/compare.sh [path/to/tarvik] [runs] [input]
#
# input: `freedoom2` (the default: the whole WAD);
#        `rings`: the nested-ring level (124 rings of 40 sides, written by
#        the ring_level tool built beside tarvik), a node tree thousands deep;
#        a level of freedoom2.wad alone, the editor's case: `MAP12`, `MAP20`,
#        `MAP01` … (taken out by the tarvik_tile tool built beside tarvik);
#        `MAP12:6`: six copies of MAP12 side by side as one level;
#        `all`: each of freedoom2, MAP12, MAP20, MAP01, MAP12:6 and rings.
#
# Needs: apt-get install -y hyperfine zdbsp time freedoom
set -eu

here=$(cd "$(dirname "$0")" && pwd)
tarvik=${1:-$here/../build/tarvik}
runs=${2:-10}
input=${3:-freedoom2}
wad=${TARVIK_WAD_DIR:-/usr/share/games/doom}/freedoom2.wad

for tool in hyperfine zdbsp /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install -y hyperfine zdbsp time)"; exit 1; }
done
[ -x "$tarvik" ] || { echo "no tarvik binary at $tarvik"; exit 1; }

if [ "$input" = all ]; then
  for one in freedoom2 MAP12 MAP20 MAP01 MAP12:6 rings; do
    echo "=== $one"
    "$0" "$tarvik" "$runs" "$one"
  done
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $input in
  freedoom2) ;;
  rings)
    wad=$work/rings.wad
    "$(dirname "$tarvik")/ring_level" "$wad" || { echo "cannot write the ring level"; exit 1; }
    ;;
  *)
    # One level (or copies of one, LEVEL:n) of freedoom2.wad as a WAD of its own.
    case $input in *:*) levels=$input ;; *) levels=$input:1 ;; esac
    level_wad=$work/$(echo "$input" | tr ':' 'x').wad
    "$(dirname "$tarvik")/tarvik_tile" "$wad" "$level_wad" "$levels" > /dev/null ||
      { echo "cannot take $input out of $wad (tarvik_tile is built with the tests)"; exit 1; }
    wad=$level_wad
    ;;
esac
[ -r "$wad" ] || { echo "no $wad (apt-get install -y freedoom)"; exit 1; }

tarvik_cmd="$tarvik -noprog -forcenormal $wad -o $work/tarvik.wad"
zdbsp_cmd="zdbsp -g -o $work/zdbsp.wad $wad"

echo "input: $wad, $(stat -c %s "$wad") bytes"
echo "machine: $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p')"
hyperfine --warmup 1 --runs "$runs" --export-json "$work/times.json" \
  --command-name tarvik "$tarvik_cmd > /dev/null" \
  --command-name zdbsp "$zdbsp_cmd > /dev/null 2>&1"

peak() {  # peak resident set in KiB of one run of the command
  /usr/bin/time -v sh -c "exec $1" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
}
tarvik_kb=$(peak "$tarvik_cmd")
zdbsp_kb=$(peak "$zdbsp_cmd 2>/dev/null")

python3 - "$work/times.json" "$tarvik_kb" "$zdbsp_kb" "$(stat -c %s "$wad")" <<'EOF'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
tarvik_kb, zdbsp_kb, input_bytes = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
t, z = results["tarvik"]["median"], results["zdbsp"]["median"]
print(f"median wall time: tarvik {t:.3f} s, zdbsp {z:.3f} s, ratio tarvik/zdbsp {t / z:.2f}")
tu = results["tarvik"]["user"] + results["tarvik"]["system"]
zu = results["zdbsp"]["user"] + results["zdbsp"]["system"]
print(f"mean CPU time:    tarvik {tu:.3f} s, zdbsp {zu:.3f} s, ratio {tu / zu:.2f} "
      f"(tarvik CPU / wall {tu / results['tarvik']['mean']:.2f})")
print(f"peak memory:      tarvik {tarvik_kb / 1024:.1f} MiB, zdbsp {zdbsp_kb / 1024:.1f} MiB, "
      f"tarvik / input size {tarvik_kb * 1024 / input_bytes:.2f}")
EOF
