#!/usr/bin/env python3
"""Converts a binary AIGER file ("aig") to its ASCII twin ("aag").

The twin has the same header counts and sections in the same order; what the
binary form leaves implicit is written out: the input literals 2 .. 2I, the
current-state literal of each latch, and each AND gate's three literals,
decoded from its two LEB128 deltas. Everything after the gates (symbol table
and comment section) is copied byte for byte.

    aig2aag.py [INPUT.aig [OUTPUT.aag]]     (stdin / stdout when omitted)
"""

import sys


class FormatError(Exception):
    pass


def read_line(data, pos):
    """Returns the numbers of the text line at `pos` and the next position."""
    end = data.find(b"\n", pos)
    if end < 0:
        raise FormatError("line at byte %d has no line end" % pos)
    try:
        numbers = [int(word) for word in data[pos:end].split()]
    except ValueError:
        raise FormatError("line at byte %d is not a list of numbers" % pos)
    return numbers, end + 1


def read_leb128(data, pos):
    value = shift = 0
    while True:
        if pos >= len(data):
            raise FormatError("AND gate delta runs past the end of the file")
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        if not byte & 0x80:
            return value, pos
        shift += 7


def decode(data):
    """Reads a binary AIGER file into a dict of its header and sections."""
    if not data.startswith(b"aig "):
        raise FormatError("not a binary AIGER file (no 'aig' header)")
    end = data.find(b"\n")
    if end < 0:
        raise FormatError("header has no line end")
    try:
        counts = [int(word) for word in data[4:end].split()]
    except ValueError:
        raise FormatError("header counts are not numbers")
    if not 5 <= len(counts) <= 9:
        raise FormatError("header needs 5 to 9 counts, has %d" % len(counts))
    aig = {"num_counts": len(counts)}
    counts += [0] * (9 - len(counts))
    aig["header"] = counts
    _, i, l, o, a, b, c, j, f = counts
    pos = end + 1

    aig["latches"] = []
    for index in range(l):
        numbers, pos = read_line(data, pos)
        if not 1 <= len(numbers) <= 2:
            raise FormatError("latch %d: expected next state [init]" % index)
        aig["latches"].append([2 * (i + index + 1)] + numbers)

    def literals(count, what):
        nonlocal pos
        result = []
        for index in range(count):
            numbers, pos = read_line(data, pos)
            if len(numbers) != 1:
                raise FormatError("%s %d: expected one literal" % (what, index))
            result.append(numbers[0])
        return result

    aig["outputs"] = literals(o, "output")
    aig["bad"] = literals(b, "bad state")
    aig["constraints"] = literals(c, "constraint")
    sizes = literals(j, "justice size")
    aig["justice"] = [literals(size, "justice literal") for size in sizes]
    aig["fairness"] = literals(f, "fairness")

    gates = []
    lhs = 2 * (i + l)
    for _ in range(a):
        lhs += 2
        delta0, pos = read_leb128(data, pos)
        delta1, pos = read_leb128(data, pos)
        rhs0 = lhs - delta0
        rhs1 = rhs0 - delta1
        if rhs1 < 0:
            raise FormatError("AND gate %d: delta causes underflow" % lhs)
        gates.append((lhs, rhs0, rhs1))
    aig["gates"] = gates
    aig["rest"] = data[pos:]
    return aig


def to_ascii(aig):
    """The ASCII twin of a decoded file, as bytes."""
    counts = aig["header"][:aig["num_counts"]]
    lines = ["aag " + " ".join(map(str, counts))]
    lines += [str(2 * (index + 1)) for index in range(aig["header"][1])]
    lines += [" ".join(map(str, latch)) for latch in aig["latches"]]
    for section in ("outputs", "bad", "constraints"):
        lines += map(str, aig[section])
    lines += [str(len(literals)) for literals in aig["justice"]]
    for literals in aig["justice"]:
        lines += map(str, literals)
    lines += map(str, aig["fairness"])
    lines += ["%d %d %d" % gate for gate in aig["gates"]]
    return ("\n".join(lines) + "\n").encode("ascii") + aig["rest"]


def main(argv):
    if len(argv) > 3:
        sys.stderr.write(__doc__)
        return 2
    source = open(argv[1], "rb") if len(argv) > 1 else sys.stdin.buffer
    with source:
        data = source.read()
    try:
        text = to_ascii(decode(data))
    except FormatError as error:
        sys.stderr.write("aig2aag: %s\n" % error)
        return 1
    if len(argv) > 2:
        with open(argv[2], "wb") as target:
            target.write(text)
    else:
        sys.stdout.buffer.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
