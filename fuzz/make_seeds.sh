#!/bin/sh
# Writes the seed corpora of both fuzz targets.
#   fuzz/make_seeds.sh <build dir with fuzz_level> <output folder>
# <output folder>/level gets one edit script per source level and format (no
# edits yet); <output folder>/wad gets the same levels as whole WAD files,
# written by fuzz_level itself so that both targets start from the same maps.
set -eu
build=$1
out=$2
mkdir -p "$out/level" "$out/wad"
dump=$(mktemp -d)
trap 'rm -rf "$dump"' EXIT

# Three made-up levels and up to three real ones: indexes 0 to 5 (an index
# past the end wraps round to a level already written).
for index in 0 1 2 3 4 5; do
  for format in 0 1; do
    script="$out/level/level_${index}_${format}"
    printf "\\$(printf %03o "$index")\\$(printf %03o "$format")\\000" > "$script"
    TARVIK_FUZZ_DUMP="$dump/level.wad" "$build/fuzz_level" "$script" > /dev/null 2>&1
    cp "$dump/level.wad" "$out/wad/level_${index}_${format}.wad"
  done
done
