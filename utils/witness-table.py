#!/usr/bin/env python3
"""Checks a table of witnesses with varn-sim and, when it is given, with the
AIGER reference's checker, which must agree on every verdict.

Each line of the table is `MODEL | WITNESS | EXIT`: the model's file (beside
the table), the witness text with `|` for line ends and `\\n` nowhere (or
`@FILE` for a witness file beside the table), and the exit code varn-sim
must give (0 confirmed, 1 refuted, 2 malformed, 3 undecided). A reference
checker's exit code 0 must go with 0, any other with 1 or 2.

With --all-groundings, varn-sim runs with --x-all, EXIT may be followed by
how the verdict must be reached (`three-valued` or `enumerated`), and the
reference judges the groundings of the witness's `x` values (one witness of
an ASCII AIGER model; its `x` values on inputs and on latches without an
initial value): every grounding (or, beyond 2^8, a fixed sample of them)
must confirm a confirmed witness and refute one refuted in three values, and
the grounding varn-sim names must refute one refuted by enumeration.
Lines starting with '#' are comments. Prints one line per case and fails
when one disagrees.
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile


def run(command):
    done = subprocess.run(command, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=60)
    return done.returncode, (done.stdout + done.stderr).strip()


def uninitialized_latches(model):
    """The latches of an ASCII AIGER model that start at no fixed value."""
    lines = open(model).read().split("\n")
    header = lines[0].split()
    inputs, latches = int(header[2]), int(header[3])
    result = []
    for index, line in enumerate(lines[1 + inputs:1 + inputs + latches]):
        fields = line.split()
        if len(fields) > 2 and fields[2] == fields[0]:
            result.append(index)
    return result


def x_places(model, text):
    """The places of the witness's `x` values that a grounding sets, in the
    order the checker numbers them: ("latch", index) or ("input", index,
    cycle)."""
    lines = [line for line in text.split("\n") if not line.startswith("c")]
    uninitialized = set(uninitialized_latches(model))
    places = []
    for index, value in enumerate(lines[2]):
        if value == "x" and index in uninitialized:
            places.append((2, index, ("latch", index)))
    cycle = 0
    for line in lines[3:]:
        if line == ".":
            break
        for index, value in enumerate(line):
            if value == "x":
                places.append((3 + cycle, index, ("input", index, cycle)))
        cycle += 1
    return lines, places


def ground(lines, places, grounding):
    lines = [list(line) for line in lines]
    for number, (line, column, _) in enumerate(places):
        lines[line][column] = "1" if (grounding >> number) & 1 else "0"
    return "\n".join("".join(line) for line in lines)


def named_grounding(message, places):
    """The grounding a refutation names, as a number."""
    ones = set()
    for match in re.finditer(r"latch (\d+) \('[^']*'\)", message):
        ones.add(("latch", int(match.group(1))))
    for match in re.finditer(r"input (\d+) \('[^']*'\) of cycle (\d+)",
                             message):
        ones.add(("input", int(match.group(1)), int(match.group(2))))
    return sum(1 << number for number, (_, _, place) in enumerate(places)
               if place in ones)


def judge_groundings(reference, model, text, status, output, scratch):
    """The reference's verdicts on the groundings; None when they agree."""
    lines, places = x_places(model, text)
    count = 1 << len(places)
    if count <= 256:
        groundings = range(count)
    else:
        sample = random.Random(len(places))
        groundings = [0, count - 1] + [sample.randrange(count)
                                       for _ in range(30)]
    if status == 1 and "for the grounding" in output:
        groundings = [named_grounding(output, places)]
    witness = os.path.join(scratch, "grounded")
    for grounding in groundings:
        with open(witness, "w") as out:
            out.write(ground(lines, places, grounding))
        ref, ref_output = run([reference, "-c", model, witness])
        if (ref == 0) != (status == 0):
            return "grounding %s: %d: %s" % (
                format(grounding, "0%db" % max(len(places), 1))[::-1], ref,
                ref_output)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("table")
    parser.add_argument("--sim", required=True)
    parser.add_argument("--reference", help="the reference checker")
    parser.add_argument("--model-suffix", default="",
                        help="check MODEL + SUFFIX instead of MODEL")
    parser.add_argument("--all-groundings", action="store_true",
                        help="run with --x-all and judge every grounding")
    parser.add_argument("sim_args", nargs="*")
    args = parser.parse_args()
    folder = os.path.dirname(os.path.abspath(args.table))
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        for number, line in enumerate(open(args.table), 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            model, text, expected = (part.strip() for part in line.split(" | "))
            expected, _, how = expected.partition(" ")
            if text.startswith("@"):
                witness = os.path.join(folder, text[1:])
            else:
                witness = os.path.join(scratch, "w%d" % number)
                with open(witness, "w") as out:
                    out.write(text.replace("|", "\n").replace("\\s", " "))
            path = os.path.join(folder, model)
            extra = ["--x-all"] if args.all_groundings else []
            status, output = run([args.sim, path + args.model_suffix, "-w",
                                  witness] + extra + args.sim_args)
            verdict = "ok"
            decided_by = ("enumerated" if "by enumeration of" in output
                          or "for the grounding" in output else "three-valued")
            if status != int(expected):
                verdict = "WRONG (expected %s)" % expected
            elif how and decided_by != how:
                verdict = "WRONG (expected a verdict %s)" % how
            if args.reference and args.all_groundings:
                if status in (0, 1):
                    disagreement = judge_groundings(
                        args.reference, path, open(witness).read(), status,
                        output, scratch)
                    if disagreement:
                        verdict = "DISAGREES with the reference on " + \
                            disagreement
            elif args.reference:
                ref, ref_output = run([args.reference, "-c", path, witness])
                if (ref == 0) != (status == 0):
                    verdict = "DISAGREES with the reference (%d: %s)" % (
                        ref, ref_output)
            if verdict != "ok":
                failures += 1
            print("%s: %s %s -> %d %s: %s" % (
                verdict, model, text, status, "", output.splitlines()[0]
                if output else ""))
    if failures:
        print("%d cases failed" % failures)
        sys.exit(1)


if __name__ == "__main__":
    main()
