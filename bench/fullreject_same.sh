#!/usr/bin/env bash
# Checks that a changed line-of-sight REJECT gives the same bytes as a
# reference build on every level of freedoom1, freedoom2 and freedm: with
# -fullreject (on one thread and on two), and without it (-forcenormal).
#
#   bench/fullreject_same.sh REFERENCE_TARVIK [TARVIK]
#
# REFERENCE_TARVIK is a build of the branch the change starts from; TARVIK
# defaults to build/tarvik. Prints one line per comparison and exits 1 on
# the first difference.
set -euo pipefail
reference=${1:?reference tarvik binary}
tarvik=${2:-build/tarvik}
wads=/usr/share/games/doom
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

same() {
  if cmp -s "$1" "$2"; then
    echo "same: $3"
  else
    echo "DIFFERENT: $3"
    exit 1
  fi
}

for wad in freedoom1 freedoom2 freedm; do
  "$reference" -noprog -fullreject "$wads/$wad.wad" -o "$out/ref.wad" >/dev/null
  "$tarvik" -noprog -fullreject "$wads/$wad.wad" -o "$out/two.wad" >/dev/null
  "$tarvik" -noprog -fullreject -threads 1 "$wads/$wad.wad" -o "$out/one.wad" >/dev/null
  same "$out/ref.wad" "$out/two.wad" "$wad -fullreject"
  same "$out/two.wad" "$out/one.wad" "$wad -fullreject, one thread and two"
  "$reference" -noprog -forcenormal "$wads/$wad.wad" -o "$out/ref.wad" >/dev/null
  "$tarvik" -noprog -forcenormal "$wads/$wad.wad" -o "$out/new.wad" >/dev/null
  same "$out/ref.wad" "$out/new.wad" "$wad -forcenormal"
done
