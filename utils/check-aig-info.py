#!/usr/bin/env python3
"""Checks `varn-translate --aiger-info` against a summary of its own.

    check-aig-info.py PATH...

For each binary file (a directory stands for the *.aig files in it), the
script writes the ASCII twin (aig2aag.py), reads the twin's text itself and
derives every line of the summary from it: the header's counts, the latches
by initial value, the symbols of each kind, the comment section, and the
levels, by Kahn's topological order over the gates (a counting scheme of its
own, unlike the driver's search). The driver must print exactly that for
the binary file and for its twin. Each file gives one line, "ok NAME: DETAIL"
or "FAIL NAME: WHY"; any failure makes the exit status 1. varn-translate is
taken from PATH.
"""

import collections
import os
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import aig2aag  # noqa: E402
import checkutil  # noqa: E402
from checkutil import run  # noqa: E402

PROG = "check-aig-info"
KINDS = [("i", "inputs"), ("l", "latches"), ("o", "outputs"), ("b", "bad"),
         ("c", "constraints"), ("j", "justice"), ("f", "fairness")]


def levels_of(gates, roots):
    """The longest chain of gates below any of `roots`, by Kahn's order."""
    by_variable = {lhs // 2: (rhs0 // 2, rhs1 // 2) for lhs, rhs0, rhs1 in gates}
    readers = collections.defaultdict(list)
    waiting = {}
    for variable, operands in by_variable.items():
        inner = [o for o in operands if o in by_variable]
        waiting[variable] = len(inner)
        for operand in inner:
            readers[operand].append(variable)
    depth = {}
    ready = [v for v, count in waiting.items() if count == 0]
    while ready:
        variable = ready.pop()
        depth[variable] = 1 + max(depth.get(o, 0)
                                  for o in by_variable[variable])
        for reader in readers[variable]:
            waiting[reader] -= 1
            if waiting[reader] == 0:
                ready.append(reader)
    if len(depth) != len(by_variable):
        raise ValueError("the gates hold a cycle")
    return max([depth.get(literal // 2, 0) for literal in roots] or [0])


def expected_summary(aag):
    """The summary of the ASCII file `aag`, as bytes."""
    lines = aag.split(b"\n")
    counts = [int(word) for word in lines[0].split()[1:]]
    counts += [0] * (9 - len(counts))
    m, i, l, o, a, b, c, j, f = counts
    pos = 1

    def take(count):
        nonlocal pos
        taken = [[int(word) for word in line.split()]
                 for line in lines[pos:pos + count]]
        pos += count
        return taken

    take(i)
    latches = take(l)
    outputs = [x for [x] in take(o)]
    bad = [x for [x] in take(b)]
    constraints = [x for [x] in take(c)]
    justice = [take(size) for [size] in take(j)]
    fairness = [x for [x] in take(f)]
    gates = take(a)

    roots = [latch[1] for latch in latches] + outputs + bad + constraints
    roots += [x for prop in justice for [x] in prop] + fairness
    summary = [("maxvar", m), ("inputs", i), ("latches", l), ("outputs", o),
               ("ands", a), ("bad", b), ("constraints", c), ("justice", j),
               ("fairness", f), ("levels", levels_of(gates, roots))]
    resets = collections.Counter(
        "zero" if len(latch) < 3 or latch[2] == 0 else
        "one" if latch[2] == 1 else
        "uninitialized" if latch[2] == latch[0] else "reset-function"
        for latch in latches)
    summary += [("latches-" + kind, resets[kind]) for kind in
                ("zero", "one", "uninitialized", "reset-function")]

    named = collections.Counter()
    comment = b""
    rest = lines[pos:]
    for index, line in enumerate(rest):
        if line.rstrip(b" \t\r") == b"c":
            comment = b"\n".join(rest[index + 1:])
            break
        if line[:1] and line[:1].decode() in "ilobcjf":
            named[line[:1].decode()] += 1
    summary += [("symbols-" + name, named[letter]) for letter, name in KINDS]
    text = "".join("%s %d\n" % entry for entry in summary) + "comment\n"
    return text.encode() + comment, summary


def check(path):
    translate = checkutil.tool("varn-translate", PROG)
    with open(path, "rb") as source:
        aag = aig2aag.to_ascii(aig2aag.decode(source.read()))
    expected, summary = expected_summary(aag)
    got = run([translate, "--aiger-info", path])
    if got != expected:
        raise ValueError("the binary file's summary differs:\n%s\n--- expected:\n%s"
                         % (got.decode()[:800], expected.decode()[:800]))
    with tempfile.NamedTemporaryFile(suffix=".aag") as twin:
        twin.write(aag)
        twin.flush()
        if run([translate, "--aiger-info", twin.name]) != expected:
            raise ValueError("the ASCII twin's summary differs")
    return " ".join("%s %d" % entry for entry in summary[4:14])


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    files = checkutil.files_of(argv[1:], (".aig",), PROG, "binary AIGER files")
    return checkutil.check_each(files, check)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
