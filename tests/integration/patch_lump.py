#!/usr/bin/env python3
"""Overwrites one lump of a WAD in place with garbage, keeping its length.

usage: patch_lump.py WAD MARKER LUMP
The lump is the first one named LUMP after the entry named MARKER (a level
marker such as MAP01, or a GL marker such as GL_MAP01).
"""
import random
import struct
import sys


def main():
    path, marker, name = sys.argv[1:4]
    with open(path, "r+b") as f:
        magic, count, dir_start = struct.unpack("<4sii", f.read(12))
        f.seek(dir_start)
        entries = [struct.unpack("<ii8s", f.read(16)) for _ in range(count)]
        names = [e[2].rstrip(b"\0").decode("latin-1") for e in entries]
        try:
            at = names.index(name, names.index(marker) + 1)
        except ValueError:
            sys.exit("no lump %s after %s in %s" % (name, marker, path))
        start, length, _ = entries[at]
        rng = random.Random(1)
        f.seek(start)
        f.write(bytes(rng.randrange(256) for _ in range(length)))
        print("overwrote %s of %s (%d bytes)" % (name, marker, length))


if __name__ == "__main__":
    main()
