#!/usr/bin/env python3
"""Checks what `varn-opt --canonicalize --cse` makes of AIGER circuits.

    check-aig-fold.py [--passes "FLAGS"] abc PATH...
        Each file, imported, canonicalized and exported, has at most as many
        AND gates as ABC's `strash` leaves of it, and ABC's `cec` proves it
        equivalent to the file (the latches stay, so they correspond). ABC
        reads binary files only, so an ASCII file goes through the export
        first.
    check-aig-fold.py [--passes "FLAGS"] random [--seed S] [--circuits N]
        N random small circuits, full of constants, repeated and complementary
        operands and inverted outputs and latches, come back from the same
        pipeline computing what they computed: simulated side by side on
        random values of inputs and latches, every output, bad state,
        constraint and next state agrees.

--passes gives the passes to check in place of "--canonicalize --cse" (for
example "--aig-strash"). A PATH that is a directory stands for the *.aig and *.aag files in it. The
tools are taken from PATH (varn-opt; varn-translate and berkeley-abc for
the first mode). Each file or circuit gives one line, "ok NAME: DETAIL" or
"FAIL NAME: WHY"; any failure makes the exit status 1.
"""

import os
import random
import re
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import checkutil  # noqa: E402
from checkutil import run  # noqa: E402

PROG = "check-aig-fold"
VECTOR_BITS = 256
PASSES = ["--canonicalize", "--cse"]


def optimise(path, out, *export_flags):
    """Imports, optimises with PASSES and exports `path` into `out`, binary
    or ASCII as its suffix says, in one run of varn-opt."""
    opt = checkutil.tool("varn-opt", PROG)
    run([opt, path] + PASSES + ["-o", out] + list(export_flags))


def and_count(path):
    """The A of an AIGER file's header."""
    with open(path, "rb") as f:
        return int(f.readline().split()[5])


def check_abc(abc, scratch, path):
    with open(path, "rb") as f:
        is_binary = f.read(4) == b"aig "
    if not is_binary:
        # ABC reads the binary variant only.
        binary = os.path.join(scratch, "original.aig")
        translate = checkutil.tool("varn-translate", PROG)
        run([translate, "--export-aiger", "-o", binary],
            stdin=run([translate, "--import-aiger", path]))
        path = binary
    out = os.path.join(scratch, "folded.aig")
    optimise(path, out)
    ours = and_count(out)
    stats = run([abc, "-c", "read_aiger %s; strash; print_stats" % path])
    found = re.search(rb"and *= *(\d+)", stats)
    if not found:
        raise RuntimeError("ABC printed no statistics: %s" % stats.decode())
    theirs = int(found.group(1))
    if ours > theirs:
        raise RuntimeError("%d AND gates, ABC's strash leaves %d" % (ours,
                                                                    theirs))
    proof = run([abc, "-c", "cec %s %s" % (path, out)]).decode()
    if "Networks are equivalent" not in proof:
        raise RuntimeError("cec does not prove it equivalent: %s" %
                           proof.strip().splitlines()[-1])
    return "%d AND gates (strash: %d), cec proves it equivalent" % (ours,
                                                                   theirs)


def random_circuit(rng):
    """An ASCII AIGER circuit whose gates the rules of the canonical form
    simplify: constant, repeated and complementary operands, gates repeated
    with their operands swapped."""
    num_inputs = rng.randint(1, 6)
    num_latches = rng.randint(0, 4)
    num_gates = rng.randint(1, 40)
    first = num_inputs + num_latches + 1
    gates = []

    def operand(limit):
        pick = rng.random()
        if pick < 0.05:
            return rng.randint(0, 1)
        return 2 * rng.randint(1, limit - 1) + rng.randint(0, 1)

    for k in range(num_gates):
        lhs = 2 * (first + k)
        a = operand(first + k)
        pick = rng.random()
        if pick < 0.08:
            b = a
        elif pick < 0.16:
            b = a ^ 1
        elif pick < 0.3 and gates:
            _, a, b = rng.choice(gates)
            a, b = b, a
        else:
            b = operand(first + k)
        gates.append((lhs, a, b))
    maxvar = first + num_gates - 1

    def literal():
        # Mostly late gates, so that most gates stay in use.
        if rng.random() < 0.8:
            return 2 * rng.randint(max(first, maxvar - 8), maxvar) + \
                rng.randint(0, 1)
        return rng.randint(0, 2 * maxvar + 1)

    outputs = [literal() for _ in range(rng.randint(1, 4))]
    bad = [literal() for _ in range(rng.randint(0, 2))]
    constraints = [literal() for _ in range(rng.randint(0, 1))]
    lines = ["aag %d %d %d %d %d %d %d" % (maxvar, num_inputs, num_latches,
                                          len(outputs), num_gates, len(bad),
                                          len(constraints))]
    lines += ["%d" % (2 * (1 + i)) for i in range(num_inputs)]
    lines += ["%d %d" % (2 * (1 + num_inputs + i), literal())
              for i in range(num_latches)]
    lines += ["%d" % o for o in outputs + bad + constraints]
    lines += ["%d %d %d" % gate for gate in gates]
    return "\n".join(lines) + "\n"


def parse_aag(text):
    """The header counts, the latches' next-state literals, the output, bad
    and constraint literals, and the gates of an ASCII AIGER file."""
    lines = text.split("\n")
    header = [int(word) for word in lines[0].split()[1:]]
    _, i, l, o, a = header[:5]
    b, c = (header + [0, 0, 0])[5:7]
    pos = 1 + i
    nexts = [int(line.split()[1]) for line in lines[pos:pos + l]]
    pos += l
    observed = [int(line) for line in lines[pos:pos + o + b + c]]
    pos += o + b + c
    gates = [tuple(int(word) for word in line.split())
             for line in lines[pos:pos + a]]
    return i, l, nexts, observed, gates


def simulate(text, input_values, latch_values):
    """The values of the next states, outputs, bad states and constraints of
    a circuit, bit-parallel over VECTOR_BITS vectors."""
    i, l, nexts, observed, gates = parse_aag(text)
    mask = (1 << VECTOR_BITS) - 1
    values = [0] + input_values[:i] + latch_values[:l]
    values += [0] * len(gates)
    # Inputs and latches are numbered 1 to I + L in every file the export
    # writes; gates follow in an order where operands come first.
    for lhs, a, b in gates:
        values[lhs // 2] = lit_value(values, a, mask) & lit_value(values, b,
                                                                  mask)
    return [lit_value(values, lit, mask) for lit in nexts + observed]


def lit_value(values, lit, mask):
    value = values[lit // 2]
    return value ^ mask if lit & 1 else value


def check_random(scratch, rng):
    text = random_circuit(rng)
    original = os.path.join(scratch, "random.aag")
    with open(original, "w") as f:
        f.write(text)
    out = os.path.join(scratch, "folded.aag")
    optimise(original, out, "--aiger-no-names")
    with open(out) as f:
        folded = f.read()
    inputs = [rng.getrandbits(VECTOR_BITS) for _ in range(6)]
    latches = [rng.getrandbits(VECTOR_BITS) for _ in range(4)]
    expected = simulate(text, inputs, latches)
    got = simulate(folded, inputs, latches)
    if expected != got:
        raise RuntimeError("simulation differs:\n%s---\n%s" % (text, folded))
    return "%d gates, %d after folding, same on %d vectors" % (
        and_count(original), and_count(out), VECTOR_BITS)


def main(argv):
    global PASSES
    if len(argv) > 2 and argv[1] == "--passes":
        PASSES = argv[2].split()
        argv = argv[:1] + argv[3:]
    if len(argv) < 2 or argv[1] not in ("abc", "random"):
        sys.stderr.write(__doc__)
        return 2
    mode, args = argv[1], argv[2:]
    with tempfile.TemporaryDirectory() as scratch:
        if mode == "abc":
            abc = checkutil.tool("berkeley-abc", PROG)
            files = checkutil.files_of(args, (".aig", ".aag"), PROG,
                                       "AIGER files")
            return checkutil.check_each(
                files, lambda path: check_abc(abc, scratch, path))
        seed, circuits = 1, 200
        while args:
            flag = args.pop(0)
            if flag == "--seed" and args:
                seed = int(args.pop(0))
            elif flag == "--circuits" and args:
                circuits = int(args.pop(0))
            else:
                sys.stderr.write(__doc__)
                return 2
        rng = random.Random(seed)
        names = ["circuit %d of seed %d" % (k, seed) for k in range(circuits)]
        return checkutil.check_each(names,
                                    lambda name: check_random(scratch, rng))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
