#!/usr/bin/env python3
"""Turns the counterexample ABC writes (`write_cex -a`) into a witness.

ABC's file holds a line of its own latches' values (after `fold`, not the
model's) and one input vector per cycle, ending in "# DONE"; the witness
takes the model's initial values instead ('x' for uninitialised latches and
reset functions), a result line "1", the property line and the final ".".
ABC numbers the property it hit among all outputs, plain ones first: give
its log (`--log`) and the model, and the bad property's number follows.

  abc-cex-to-witness.py MODEL CEX --log LOG [--truncate] > WITNESS

`--truncate` drops the last cycle, a witness that must then fail.
"""
import argparse
import re


def model_header_and_latches(path):
    """The header's numbers and each latch's initial value character."""
    with open(path, "rb") as model:
        header = model.readline().split()
        kind, numbers = header[0], [int(n) for n in header[1:]]
        inputs, latches, outputs = numbers[1], numbers[2], numbers[3]
        if kind == b"aag":
            for _ in range(inputs):
                model.readline()
        values = []
        for index in range(latches):
            fields = [int(n) for n in model.readline().split()]
            current = fields[0] if kind == b"aag" else 2 * (inputs + index + 1)
            rest = fields[1:] if kind == b"aag" else fields
            init = rest[1] if len(rest) > 1 else 0
            values.append("0" if init == 0 else "1" if init == 1 else "x")
    bad = numbers[5] if len(numbers) > 5 else 0
    return outputs, bad, "".join(values)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("model")
    parser.add_argument("cex")
    parser.add_argument("--log", required=True)
    parser.add_argument("--truncate", action="store_true")
    args = parser.parse_args()
    outputs, bad, initial = model_header_and_latches(args.model)
    hit = re.search(r"Output (\d+) of miter .* was asserted in frame (\d+)",
                    open(args.log).read())
    if not hit:
        raise SystemExit("ABC found no counterexample")
    number = int(hit.group(1))
    if bad:
        number -= outputs
    text = open(args.cex).read().replace("# DONE", "")
    vectors = text.split("\n")[1:]
    if text.endswith("\n"):
        vectors.pop()
    if args.truncate:
        vectors = vectors[:-1]
    print("1\nb%d\n%s" % (number, initial))
    for vector in vectors:
        print(vector)
    print(".")


if __name__ == "__main__":
    main()
