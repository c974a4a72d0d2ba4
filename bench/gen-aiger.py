#!/usr/bin/env python3
"""Writes a synthetic AIGER circuit, ASCII (aag) or binary (aig).

The circuit is a random DAG of AND gates over inputs and latches, with
outputs, bad states, invariant constraints and a symbol table that names
every input, latch, output and property, followed by a comment section. The
same arguments and seed give the same file, and both variants of one seed
describe the same circuit.

Gate operands come half from the last 1024 variables (the locality that
synthesised netlists show) and half from all earlier variables. With
--stride S an ASCII circuit numbers its variables S apart (variable v is
written as v * S), the same circuit under other literals; --stride max takes
the largest power of two that keeps every literal within 32 bits.

  gen-aiger.py --gates 1000000 --format aig --seed 1 -o circuit.aig
"""

import argparse
import random
import sys


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--gates", type=int, required=True, help="AND gates (A)")
    p.add_argument("--format", choices=("aag", "aig"), default="aig")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--inputs", type=int, help="default: gates / 30 + 2")
    p.add_argument("--latches", type=int, help="default: gates / 25 + 1")
    p.add_argument("--outputs", type=int, default=4)
    p.add_argument("--bad", type=int, default=2)
    p.add_argument("--constraints", type=int, default=1)
    p.add_argument("--inits", default="0",
                   help="reset values to draw latches' from, of 0, 1 and x "
                        "(undefined, written as the latch's own literal); "
                        "ABC's &r accepts only 0")
    p.add_argument("--stride", default="1",
                   help="ASCII only: write variable v as v * STRIDE "
                        "(a number, or max)")
    p.add_argument("-o", "--output", required=True)
    return p.parse_args()


def leb128(value, out):
    while value >= 0x80:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    out.append(value)


def main():
    args = parse_args()
    if args.gates < 0:
        sys.exit("gen-aiger.py: --gates must not be negative")
    num_inputs = args.inputs if args.inputs is not None else args.gates // 30 + 2
    num_latches = (args.latches if args.latches is not None
                   else args.gates // 25 + 1)
    num_ands = args.gates
    first_gate = num_inputs + num_latches + 1
    max_var = num_inputs + num_latches + num_ands
    binary = args.format == "aig"
    if args.stride == "max":
        stride = 1
        while 2 * max_var * stride * 2 + 1 <= 0xFFFFFFFF:
            stride *= 2
    elif args.stride.isdigit():
        stride = int(args.stride)
    else:
        stride = 0
    if stride < 1 or (binary and stride != 1):
        sys.exit("gen-aiger.py: --stride is a positive number, and 1 for aig")
    if 2 * max_var * stride + 1 > 0xFFFFFFFF:
        sys.exit("gen-aiger.py: --stride %d makes literals wider than 32 bits"
                 % stride)

    def lit(literal):
        return literal + (literal & ~1) * (stride - 1)

    rng = random.Random(args.seed)
    rand = rng.random
    randrange = rng.randrange
    getrandbits = rng.getrandbits

    def any_literal():
        return 2 * randrange(1, max_var + 1) + getrandbits(1)

    # Everything that refers to a variable by literal, drawn before the gates
    # so that both variants share it.
    latch_next = [any_literal() for _ in range(num_latches)]
    inits = args.inits.split(",")
    if not inits or any(v not in ("0", "1", "x") for v in inits):
        sys.exit("gen-aiger.py: --inits takes values of 0, 1 and x")
    latch_init = [inits[randrange(len(inits))] for _ in range(num_latches)]
    outputs = [any_literal() for _ in range(args.outputs)]
    bad = [any_literal() for _ in range(args.bad)]
    constraints = [any_literal() for _ in range(args.constraints)]

    out = bytearray()
    out += b"%s %d %d %d %d %d %d %d\n" % (
        args.format.encode(), max_var * stride, num_inputs, num_latches, len(outputs),
        num_ands, len(bad), len(constraints))
    if not binary:
        out += b"".join(b"%d\n" % lit(2 * v) for v in range(1, num_inputs + 1))
    for i in range(num_latches):
        init = (b"" if latch_init[i] == "0" else
                b" 1" if latch_init[i] == "1" else
                b" %d" % lit(2 * (num_inputs + i + 1)))
        if binary:
            out += b"%d%s\n" % (latch_next[i], init)
        else:
            out += b"%d %d%s\n" % (lit(2 * (num_inputs + i + 1)),
                                    lit(latch_next[i]), init)
    for literal in outputs + bad + constraints:
        out += b"%d\n" % lit(literal)

    with open(args.output, "wb") as f:
        f.write(out)
        out = bytearray()
        for var in range(first_gate, max_var + 1):
            # Two earlier variables; the binary variant wants rhs0 >= rhs1.
            if var > 1025 and rand() < 0.5:
                a = var - 1 - randrange(1024)
                b = var - 1 - randrange(1024)
            else:
                a = randrange(1, var)
                b = randrange(1, var)
            bits = getrandbits(2)
            rhs0 = 2 * a + (bits & 1)
            rhs1 = 2 * b + (bits >> 1)
            if rhs0 < rhs1:
                rhs0, rhs1 = rhs1, rhs0
            lhs = 2 * var
            if binary:
                leb128(lhs - rhs0, out)
                leb128(rhs0 - rhs1, out)
            else:
                out += b"%d %d %d\n" % (lit(lhs), lit(rhs0), lit(rhs1))
            if len(out) > 1 << 20:
                f.write(out)
                out = bytearray()

        for i in range(num_inputs):
            out += b"i%d in_%d\n" % (i, i)
        for i in range(num_latches):
            out += b"l%d state_%d\n" % (i, i)
        for i in range(len(outputs)):
            out += b"o%d out_%d\n" % (i, i)
        for i in range(len(bad)):
            out += b"b%d never_%d\n" % (i, i)
        for i in range(len(constraints)):
            out += b"c%d assume_%d\n" % (i, i)
        out += b"c\nsynthetic circuit, seed %d\n" % args.seed
        f.write(out)


if __name__ == "__main__":
    main()
