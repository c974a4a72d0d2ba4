#!/usr/bin/env python3
"""Checks the import of binary AIGER files against what the files imply.

    check-aig-import.py twin PATH...     binary file and ASCII twin give one IR
    check-aig-import.py real PATH...     import, verify, round-trip, op counts
    check-aig-import.py expect FILE      op counts implied by a binary file
    check-aig-import.py count [FILE]     op counts found in printed IR

A PATH that is a directory stands for the *.aig files in it; finding none is
an error. varn-translate and varn-opt are taken from PATH. Each file gives one
line, "ok NAME: COUNTS" or "FAIL NAME: WHY"; any failure makes the exit
status 1.

The expected counts follow from the sections alone: a two-operand gate per
AND gate; a one-operand inverter per bad state (the asserted negation) and per
odd literal above 1 that a latch, output, bad state or constraint consumes; a
new constant per literal 0 or 1 consumed there or as a gate operand; a
register per latch, an assertion per bad state, an assumption per constraint;
a port per input and output and one clock port when there are latches.
"""

import os
import re
import sys
import tempfile

# The converter is a module next to this script; keep the source tree clean.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import aig2aag  # noqa: E402
import checkutil  # noqa: E402
from checkutil import run  # noqa: E402

KEYS = ("inputs", "outputs", "clock", "compreg", "and_inv/2", "and_inv/1",
        "constant", "assert", "assume", "unresolved")


def expected_counts(aig):
    m, i, l, o, a, b, c, j, f = aig["header"]
    consumed = ([latch[1] for latch in aig["latches"]] + aig["outputs"] +
                aig["bad"] + aig["constraints"])
    operands = [rhs for gate in aig["gates"] for rhs in gate[1:]]
    return {
        "inputs": i, "outputs": o, "clock": int(l > 0), "compreg": l,
        "and_inv/2": a,
        "and_inv/1": b + sum(1 for lit in consumed if lit > 1 and lit & 1),
        "constant": sum(1 for lit in consumed + operands if lit < 2),
        "assert": b, "assume": c, "unresolved": 0,
    }


PORT = re.compile(r'"((?:[^"\\]|\\.)*)": (i1|!rilt\.clock)')
MODULE = re.compile(r'^\s*ondo\.module @\S+\((.*)\) -> \((.*)\) \{$')
OP = re.compile(r'^\s*(?:%\S+ = )?(\S+) (.*)$')


def counted(text):
    counts = dict.fromkeys(KEYS, 0)
    modules = 0
    for line in text.splitlines():
        header = MODULE.match(line)
        if header:
            modules += 1
            ins = PORT.findall(header.group(1))
            counts["inputs"] += sum(1 for _, t in ins if t == "i1")
            counts["clock"] += sum(1 for _, t in ins if t != "i1")
            counts["outputs"] += len(PORT.findall(header.group(2)))
            continue
        op = OP.match(line)
        if not op:
            continue
        name, rest = op.groups()
        if name == "mavo.aig.and_inv":
            operands = rest.rsplit(" : ", 1)[0].split(",")
            counts["and_inv/%d" % len(operands)] += 1
        elif name.startswith(("rilt.", "pesk.", "ondo.")):
            short = name.split(".", 1)[1]
            if short in counts:
                counts[short] += 1
    if modules != 1:
        raise ValueError("expected one ondo.module, found %d" % modules)
    return counts


def format_counts(counts):
    return " ".join("%s %d" % (key, counts[key]) for key in KEYS)


def tool(name):
    return checkutil.tool(name, "check-aig-import")


def files_of(paths):
    return checkutil.files_of(paths, ".aig", "check-aig-import", "binary AIGER files")


def check_twin(path, translate, scratch):
    with open(path, "rb") as source:
        data = source.read()
    twin = os.path.join(scratch, os.path.basename(path) + ".aag")
    with open(twin, "wb") as target:
        target.write(aig2aag.to_ascii(aig2aag.decode(data)))
    binary_ir = run([translate, "--import-aiger", path])
    ascii_ir = run([translate, "--import-aiger", twin])
    if binary_ir != ascii_ir:
        raise RuntimeError("binary and ASCII twin import differently")
    return "%d lines of IR" % binary_ir.count(b"\n")


def check_real(path, translate, opt, scratch):
    with open(path, "rb") as source:
        aig = aig2aag.decode(source.read())
    printed = run([translate, "--import-aiger", path])
    # varn-opt parses and verifies; printing that again must change nothing
    # (varn-opt ends its output with one more empty line).
    reparsed = run([opt], printed)
    if reparsed.rstrip(b"\n") != printed.rstrip(b"\n"):
        raise RuntimeError("printed IR does not round-trip through varn-opt")
    want = expected_counts(aig)
    have = counted(reparsed.decode())
    if want != have:
        raise RuntimeError("expected %s, found %s" %
                           (format_counts(want), format_counts(have)))
    return format_counts(have)


def main(argv):
    if len(argv) < 2 or argv[1] not in ("twin", "real", "expect", "count"):
        sys.stderr.write(__doc__)
        return 2
    mode = argv[1]
    if mode == "expect":
        with open(argv[2], "rb") as source:
            print(format_counts(expected_counts(aig2aag.decode(source.read()))))
        return 0
    if mode == "count":
        source = open(argv[2]) if len(argv) > 2 else sys.stdin
        with source:
            print(format_counts(counted(source.read())))
        return 0

    translate = tool("varn-translate")
    opt = tool("varn-opt")
    with tempfile.TemporaryDirectory() as scratch:
        def check(path):
            if mode == "twin":
                return check_twin(path, translate, scratch)
            return check_real(path, translate, opt, scratch)

        return checkutil.check_each(files_of(argv[2:]), check)

if __name__ == "__main__":
    sys.exit(main(sys.argv))
