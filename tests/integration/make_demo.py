#!/usr/bin/env python3
"""Writes a short demo that turns the player round on the spot and walks
him about, so that every tic renders the level from a new viewpoint.

usage: make_demo.py {doom|prboom} EPISODE MAP TICS OUTPUT
"""
import sys

SKILL = 2  # "Hurt me plenty"


def moves(tics):
    out = bytearray()
    for tic in range(tics):
        phase = tic % 40
        forward = 25 if phase < 20 else -25   # walk out, then back
        side = 0 if phase < 10 or phase >= 30 else 20
        turn = 16                             # a full turn every 16 tics
        out += bytes([forward & 0xFF, side & 0xFF, turn & 0xFF, 0])
    return out


def doom_header(episode, level):
    # version 1.9, skill, episode, map, deathmatch, respawn, fast,
    # no monsters, console player, four players present
    return bytes([109, SKILL, episode, level, 0, 0, 0, 1, 0, 1, 0, 0, 0])


def prboom_header(episode, level):
    header = bytearray([210, 0x1D]) + b"PRBoo" + bytes([0])
    header += bytes([SKILL, episode, level, 0, 0])
    options = bytearray(64)
    options[8] = 1  # no monsters
    header += options
    players = bytearray(32)
    players[0] = 1
    header += players
    return bytes(header)


def main():
    kind, episode, level, tics, path = sys.argv[1:6]
    episode, level, tics = int(episode), int(level), int(tics)
    header = doom_header(episode, level) if kind == "doom" else prboom_header(episode, level)
    with open(path, "wb") as f:
        f.write(header + moves(tics) + b"\x80")


if __name__ == "__main__":
    main()
