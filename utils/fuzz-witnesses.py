#!/usr/bin/env python3
"""Checks random witnesses on fuzzed circuits with varn-sim and the AIGER
reference's checker, which must agree on every verdict.

  utils/fuzz-witnesses.py --sim varn-sim --reference aigsim --fuzzer aigfuzz
      [--liveness] FIRST LAST

For each seed from FIRST to LAST (exclusive) the fuzzer makes a small ASCII
circuit (safety properties, or with --liveness justice and fairness ones),
and a few witnesses of random length are drawn for it, with `0`, `1` and
`x` on the inputs and on the latches without an initial value (and `x` on
some that have one). Each is checked by varn-sim as it stands, against the
reference, and with --x-all, against the reference on every grounding of
its `x` values (when it has at most 8 and varn-sim decides it). Fails
when a verdict
disagrees, or when the witnesses drawn did not give both verdicts, plainly
and under --x-all.
"""
import argparse
import importlib.util
import os
import random
import subprocess
import sys
import tempfile

# Running a checker and grounding a witness's 'x' values, as the tables do.
_spec = importlib.util.spec_from_file_location(
    "witness_table", os.path.join(os.path.dirname(__file__), "witness-table.py"))
witness_table = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(witness_table)
run = witness_table.run


def parse(model):
    """The input count, the latches' fields and the property counts."""
    lines = open(model).read().split("\n")
    header = [int(n) for n in lines[0].split()[1:]] + [0] * 4
    inputs, latches, outputs = header[1], header[2], header[3]
    bad, justice = header[5], header[7]
    fields = [lines[1 + inputs + k].split() for k in range(latches)]
    return inputs, fields, outputs, bad, justice


def draw(rng, inputs, latches, outputs, bad, justice):
    """A witness text, and the places of the `x` values a grounding sets:
    (line, column, None), as `witness_table.ground` takes them."""
    if justice and (not bad or rng.random() < 0.6):
        name = "j%d" % rng.randrange(justice)
    else:
        name = "b%d" % rng.randrange(bad or outputs)
    initial = ""
    places = []
    for index, latch in enumerate(latches):
        uninitialized = len(latch) > 2 and latch[2] == latch[0]
        if uninitialized:
            value = rng.choice("01x")
            if value == "x":
                places.append((2, index, None))
        else:
            value = "x" if rng.random() < 0.3 else \
                (latch[2] if len(latch) > 2 else "0")
        initial += value
    vectors = []
    for cycle in range(rng.randint(1, 6)):
        choices = "01x" if rng.random() < 0.5 else "01"
        vector = "".join(rng.choice(choices) for _ in range(inputs))
        places += [(3 + cycle, k, None) for k, value in enumerate(vector)
                   if value == "x"]
        vectors.append(vector)
    text = "1\n%s\n%s\n%s\n.\n" % (name, initial, "\n".join(vectors))
    return text, places


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--fuzzer", required=True)
    parser.add_argument("--liveness", action="store_true")
    parser.add_argument("first", type=int)
    parser.add_argument("last", type=int)
    args = parser.parse_args()
    verdicts = {"plain": set(), "x-all": set()}
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        model = os.path.join(scratch, "model.aag")
        witness = os.path.join(scratch, "witness")
        ground = os.path.join(scratch, "grounded")
        for seed in range(args.first, args.last):
            kind = "-L" if args.liveness else "-S"
            subprocess.run([args.fuzzer, "-a", "-s", kind, "-o", model,
                            str(seed)], check=True)
            inputs, latches, outputs, bad, justice = parse(model)
            if not (bad or justice or outputs):
                continue
            rng = random.Random(seed)
            for trial in range(4):
                text, places = draw(rng, inputs, latches, outputs, bad,
                                    justice)
                with open(witness, "w") as out:
                    out.write(text)
                status, output = run([args.sim, model, "-w", witness])
                reference, _ = run([args.reference, "-c", model, witness])
                case = "seed %d witness %d" % (seed, trial)
                if (status == 0) != (reference == 0):
                    failures += 1
                    print("DISAGREES: %s: %d (%s), the reference %d:\n%s" %
                          (case, status, output, reference, text))
                verdicts["plain"].add(status)
                status, output = run([args.sim, model, "-w", witness,
                                      "--x-all"])
                if status == 3 or len(places) > 8:
                    continue
                every = True
                for grounding in range(1 << len(places)):
                    with open(ground, "w") as out:
                        out.write(witness_table.ground(
                            text.split("\n"), places, grounding))
                    if run([args.reference, "-c", model, ground])[0] != 0:
                        every = False
                        break
                if (status == 0) != every:
                    failures += 1
                    print("DISAGREES under --x-all: %s: %d (%s), every "
                          "grounding confirmed by the reference: %s:\n%s" %
                          (case, status, output, every, text))
                verdicts["x-all"].add(status)
    for mode, seen in verdicts.items():
        if not {0, 1} <= seen:
            failures += 1
            print("the witnesses drawn gave no %s verdict %s" %
                  (mode, "confirmed" if 0 not in seen else "refuted"))
    if failures:
        sys.exit(1)
    print("every verdict agrees with the reference")


if __name__ == "__main__":
    main()
