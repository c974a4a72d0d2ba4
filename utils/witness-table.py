#!/usr/bin/env python3
"""Checks a table of witnesses with varn-sim and, when it is given, with the
AIGER reference's checker, which must agree on every verdict.

Each line of the table is `MODEL | WITNESS | EXIT`: the model's file (beside
the table), the witness text with `|` for line ends and `\\n` nowhere, and
or `@FILE` for a witness file beside the table),
the exit code varn-sim must give (0 confirmed, 1 refuted, 2 malformed). A
reference checker's exit code 0 must go with 0, any other with 1 or 2.
Lines starting with '#' are comments. Prints one line per case and fails
when one disagrees.
"""
import argparse
import os
import subprocess
import sys
import tempfile


def run(command):
    done = subprocess.run(command, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=60)
    return done.returncode, (done.stdout + done.stderr).strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("table")
    parser.add_argument("--sim", required=True)
    parser.add_argument("--reference", help="the reference checker")
    parser.add_argument("--model-suffix", default="",
                        help="check MODEL + SUFFIX instead of MODEL")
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
            if text.startswith("@"):
                witness = os.path.join(folder, text[1:])
            else:
                witness = os.path.join(scratch, "w%d" % number)
                with open(witness, "w") as out:
                    out.write(text.replace("|", "\n").replace("\\s", " "))
            path = os.path.join(folder, model)
            status, output = run([args.sim, path + args.model_suffix, "-w",
                                  witness] + args.sim_args)
            verdict = "ok"
            if status != int(expected):
                verdict = "WRONG (expected %s)" % expected
            if args.reference:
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
