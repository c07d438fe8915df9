#!/usr/bin/env bash
# A first run on a fresh Debian machine: installs what the build needs (and
# Freedoom, for a real WAD) when it is missing, builds tarvik in build/, and
# builds the nodes of a real WAD into a new temporary folder.
#
# usage: tools/build_and_run.sh [INPUT.wad]   (default: Freedoom's freedoom2.wad)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/ensure_packages.sh" build-essential cmake zlib1g-dev freedoom
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DTARVIK_TESTS=OFF > /dev/null
cmake --build "$root/build" -j"$(nproc)" --target tarvik
input="${1:-$(dpkg -L freedoom | grep '/freedoom2\.wad$')}"
out="$(mktemp -d)"
"$root/build/tarvik" "$input" -o "$out/$(basename "$input")"
ls -l "$out"
