#!/usr/bin/env python3
"""Random acyclic reset functions for ASCII AIGER files, and witnesses that
their first states satisfy.

  aiger-resets.py rewrite IN.aag OUT.aag --seed N
      Gives every latch of IN a random reset: 0, 1, its own literal, an input,
      an earlier latch or a gate over earlier latches only (either negated),
      so that no reset depends on its own latch. Writes OUT with one bad
      state, the constant 1, in place of IN's properties, and no symbols;
      prints each latch's kind of reset, one a line.

  aiger-resets.py witness FILE.aag OUT --seed N [--cycles K] [--flip]
      Writes a witness for b0 of FILE: random inputs for K cycles (2 by
      default) and the first state that FILE's resets give with the inputs
      of the first cycle, where a latch with a reset function takes the
      value of its literal there and an uninitialised latch a random value.
      With --flip, the first latch with a reset function takes the other
      value, which no checker may accept; without such a latch, it writes
      nothing.
"""

import argparse
import random
import sys


def parse(path):
    """The header counts, inputs, latches (current, next, reset), outputs, bad
    states and gates (lhs, rhs0, rhs1) of an ASCII AIGER file."""
    with open(path) as f:
        lines = f.read().split("\n")
    header = lines[0].split()
    if header[0] != "aag":
        sys.exit(f"{path}: not an ASCII AIGER file")
    counts = [int(x) for x in header[1:]] + [0] * 4
    m, i, l, o, a, b = counts[:6]
    pos = 1
    inputs = [int(lines[pos + k]) for k in range(i)]
    pos += i
    latches = []
    for k in range(l):
        fields = [int(x) for x in lines[pos + k].split()]
        latches.append((fields[0], fields[1], fields[2] if len(fields) > 2 else 0))
    pos += l
    outputs = [int(lines[pos + k]) for k in range(o)]
    pos += o
    bad = [int(lines[pos + k]) for k in range(b)]
    pos += b + sum(counts[6:8])
    gates = [tuple(int(x) for x in lines[pos + k].split()) for k in range(a)]
    return m, inputs, latches, outputs, bad, gates


def memoise(var, memo, inputs_of, compute):
    """memo[var] = compute(var), once memo holds every input of var, and so
    on down, without recursion."""
    stack = [var]
    while stack:
        v = stack[-1]
        if v in memo:
            stack.pop()
            continue
        pending = [w for w in inputs_of(v) if w not in memo]
        if pending:
            stack.extend(pending)
            continue
        memo[v] = compute(v)
        stack.pop()
    return memo[var]


def rewrite(args):
    rng = random.Random(args.seed)
    m, inputs, latches, outputs, _, gates = parse(args.input)
    latch_index = {cur // 2: k for k, (cur, _, _) in enumerate(latches)}
    gate_def = {lhs // 2: (r0, r1) for lhs, r0, r1 in gates}
    # The largest latch index in each gate's cone (-1 for none).
    support = {}

    def support_of(r):
        w = r // 2
        return support[w] if w in gate_def else latch_index.get(w, -1)

    for var in gate_def:
        memoise(var, support,
                lambda v: [r // 2 for r in gate_def[v] if r // 2 in gate_def],
                lambda v: max(support_of(r) for r in gate_def[v]))
    new_latches = []
    for k, (cur, nxt, _) in enumerate(latches):
        earlier_gates = [2 * v for v, s in support.items() if s < k]
        choices = ["zero", "one", "own"]
        if inputs:
            choices.append("input")
        if k:
            choices.append("latch")
        if earlier_gates:
            choices += ["gate", "gate"]
        kind = rng.choice(choices)
        if kind == "zero":
            reset = 0
        elif kind == "one":
            reset = 1
        elif kind == "own":
            reset = cur
        elif kind == "input":
            reset = rng.choice(inputs) + rng.randint(0, 1)
        elif kind == "latch":
            reset = latches[rng.randrange(k)][0] + rng.randint(0, 1)
        else:
            reset = rng.choice(earlier_gates) + rng.randint(0, 1)
        new_latches.append((cur, nxt, reset))
        print(kind)
    with open(args.output, "w") as f:
        f.write(f"aag {m} {len(inputs)} {len(latches)} {len(outputs)} "
                f"{len(gates)} 1\n")
        for lit in inputs:
            f.write(f"{lit}\n")
        for cur, nxt, reset in new_latches:
            f.write(f"{cur} {nxt} {reset}\n")
        for lit in outputs:
            f.write(f"{lit}\n")
        f.write("1\n")
        for lhs, r0, r1 in gates:
            f.write(f"{lhs} {r0} {r1}\n")


def witness(args):
    rng = random.Random(args.seed)
    _, inputs, latches, _, _, gates = parse(args.input)
    stimulus = [[rng.randint(0, 1) for _ in inputs] for _ in range(args.cycles)]
    value = {0: 0}
    for k, lit in enumerate(inputs):
        value[lit // 2] = stimulus[0][k]
    latch_of = {cur // 2: (cur, reset) for cur, _, reset in latches}
    gate_def = {lhs // 2: (r0, r1) for lhs, r0, r1 in gates}

    def inputs_of(var):
        if var in gate_def:
            return [r // 2 for r in gate_def[var]]
        cur, reset = latch_of[var]
        return [] if reset in (0, 1, cur) else [reset // 2]

    def lit_value(r):
        return value[r // 2] ^ (r & 1)

    def compute(v):
        if v in gate_def:
            return lit_value(gate_def[v][0]) & lit_value(gate_def[v][1])
        cur, reset = latch_of[v]
        if reset in (0, 1):
            return reset
        if reset == cur:
            return rng.randint(0, 1)
        return lit_value(reset)

    def evaluate(var):
        return memoise(var, value, inputs_of, compute)

    state = [evaluate(cur // 2) for cur, _, _ in latches]
    if args.flip:
        functions = [k for k, (cur, _, reset) in enumerate(latches)
                     if reset not in (0, 1, cur)]
        if not functions:
            return
        state[functions[0]] ^= 1
    with open(args.output, "w") as f:
        f.write("1\nb0\n" + "".join(map(str, state)) + "\n")
        for cycle in stimulus:
            f.write("".join(map(str, cycle)) + "\n")
        f.write(".\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    for name in ("rewrite", "witness"):
        p = sub.add_parser(name)
        p.add_argument("input")
        p.add_argument("output")
        p.add_argument("--seed", type=int, default=0)
        if name == "witness":
            p.add_argument("--cycles", type=int, default=2)
            p.add_argument("--flip", action="store_true")
    args = parser.parse_args()
    (rewrite if args.command == "rewrite" else witness)(args)


if __name__ == "__main__":
    main()
