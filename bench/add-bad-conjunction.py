#!/usr/bin/env python3
"""Adds to an ASCII AIGER file one bad property: the AND of all outputs.

  bench/add-bad-conjunction.py IN.aag OUT.aag

For the simulation benchmark: on the multiplier ABC generates
(`gen -N 256 -m`), random inputs never make all 512 product bits true, so
random simulation runs every cycle on every trace.
"""
import sys


def main():
    lines = open(sys.argv[1]).read().split("\n")
    header = lines[0].split()
    m, i, l, o, a = (int(n) for n in header[1:6])
    if len(header) > 6:
        sys.exit("the file has properties already")
    outputs = [int(lines[1 + i + l + k]) for k in range(o)]
    gates = []
    conjunction = outputs[0]
    for literal in outputs[1:]:
        m += 1
        gates.append("%d %d %d" % (2 * m, conjunction, literal))
        conjunction = 2 * m
    body = lines[1:1 + i + l + o]
    rest = lines[1 + i + l + o:]
    out = ["aag %d %d %d %d %d 1" % (m, i, l, o, a + len(gates))] + body + \
        [str(conjunction)] + rest[:a] + gates + rest[a:]
    open(sys.argv[2], "w").write("\n".join(out))


if __name__ == "__main__":
    main()
