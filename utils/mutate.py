#!/usr/bin/env python3
"""Mutation test of the AIGER import.

For each given file, derives mutants: truncations at many offsets, bytes
changed in the header, in the sections and in the binary run, and header
counts moved up and down. Runs `varn-translate --import-aiger` on each mutant
under a CPU and an address-space limit and requires that it either succeeds
(exit status 0) or fails with exit status 1 and at least one located error
("FILE:LINE:COL: error:"); a signal, any other status, or reaching a limit
is a failure.

    mutate.py --translate build/bin/varn-translate FILE...
    mutate.py --translate ... --max-mutants 40 FILE...   # a bounded sample

A file whose intact import takes more than a third of the CPU limit gets three
times its own time for its mutants, and the run says so.
"""

import argparse
import concurrent.futures
import os
import random
import re
import resource
import subprocess
import sys
import tempfile
import time


def header_fields(data):
    """The header line's start and end and the (start, end) byte ranges of
    its numbers, or None when no line starts with a header."""
    match = re.search(rb"^(aag|aig)", data, re.M)
    if not match:
        return None
    start = match.start()
    newline = data.find(b"\n", start)
    line_end = newline if newline >= 0 else len(data)
    fields = [(start + m.start(), start + m.end())
              for m in re.finditer(rb"[0-9]+", data[start:line_end])]
    return start, line_end, fields


def section_end(data, header_start, fields):
    """Where the line-oriented sections end: the start of the binary run in
    a binary file, the end of the file otherwise."""
    if not data.startswith(b"aig", header_start):
        return len(data)
    counts = [int(data[s:e]) for s, e in fields]
    counts += [0] * (9 - len(counts))
    _, _, latches, outputs, _, bad, constraints, justice, fairness = counts[:9]
    lines = 1 + latches + outputs + bad + constraints + justice + fairness
    pos = header_start
    for _ in range(lines):
        newline = data.find(b"\n", pos)
        if newline < 0:
            return len(data)
        pos = newline + 1
    # Justice sizes add that many lines of literals.
    if justice:
        sizes_start = data.find(b"\n", header_start) + 1
        for _ in range(latches + outputs + bad + constraints):
            sizes_start = data.find(b"\n", sizes_start) + 1
        extra = 0
        for _ in range(justice):
            end = data.find(b"\n", sizes_start)
            try:
                extra += int(data[sizes_start:end])
            except ValueError:
                break
            sizes_start = end + 1
        for _ in range(extra):
            newline = data.find(b"\n", pos)
            if newline < 0:
                return len(data)
            pos = newline + 1
    return pos


def mutants(data, rng, per_kind):
    """Yields (description, bytes) pairs."""
    parsed = header_fields(data)
    size = len(data)

    # Truncations: every offset up to the end of the first lines, then
    # spread out.
    offsets = set(range(min(size, (parsed[1] if parsed else 0) + 48)))
    offsets.update(rng.randrange(size) for _ in range(per_kind) if size)
    offsets.update(size - k for k in range(1, 4) if size - k >= 0)
    for offset in sorted(offsets):
        yield "truncated at %d" % offset, data[:offset]

    replacements = [0x00, 0x0A, 0x20, 0x30, 0x31, 0x39, 0x61, 0x69, 0x7F,
                    0x80, 0xFF]

    def change(lo, hi, what):
        if hi <= lo:
            return
        for _ in range(per_kind):
            pos = rng.randrange(lo, hi)
            value = rng.choice(replacements + [data[pos] ^ 0xFF,
                                               data[pos] ^ 0x01])
            yield ("%s byte %d set to 0x%02x" % (what, pos, value),
                   data[:pos] + bytes([value]) + data[pos + 1:])

    if parsed is None:
        yield from change(0, size, "")
        return
    header_start, line_end, fields = parsed
    sections = section_end(data, header_start, fields)
    # Every byte of the header line is changed to several values.
    for pos in range(header_start,
                     line_end + 1 if line_end < size else line_end):
        for value in (0x00, 0x0A, 0x20, 0x30, 0x39, 0x78, data[pos] ^ 0xFF):
            if value != data[pos]:
                yield ("header byte %d set to 0x%02x" % (pos, value),
                       data[:pos] + bytes([value]) + data[pos + 1:])
    yield from change(line_end + 1, sections, "section")
    yield from change(sections, size, "binary run")

    # Header counts up and down, and out of range.
    for index, (start, end) in enumerate(fields):
        value = int(data[start:end])
        for new in sorted({0, 1, value - 1, value + 1, value * 2, value // 2,
                           value + 1000, 2 ** 31, 2 ** 32 - 1, 2 ** 32,
                           10 ** 20}):
            if new < 0 or new == value:
                continue
            yield ("header count %d changed from %d to %d" %
                   (index, value, new),
                   data[:start] + str(new).encode() + data[end:])
        yield ("header count %d removed" % index, data[:start] + data[end:])


def limit(cpu_seconds, memory_bytes):
    def apply():
        cpu = int(cpu_seconds + 0.999)
        resource.setrlimit(resource.RLIMIT_CPU, (cpu, cpu))
        if memory_bytes:
            resource.setrlimit(resource.RLIMIT_AS,
                               (memory_bytes, memory_bytes))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    return apply


def run(translate, path, cpu_seconds, memory_bytes):
    """Runs the import of `path`; returns (returncode, stderr, cpu seconds)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    try:
        proc = subprocess.run(
            [translate, "--import-aiger", path, "-o", os.devnull],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE, timeout=10 * cpu_seconds + 10,
            preexec_fn=limit(cpu_seconds, memory_bytes))
        code, err = proc.returncode, proc.stderr.decode(errors="replace")
    except subprocess.TimeoutExpired as e:
        code = "timeout"
        err = (e.stderr or b"").decode(errors="replace")
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime -
                                                before.ru_stime)
    return code, err, cpu


def check(code, err, path):
    """None when the outcome is acceptable, else what is wrong."""
    if code == 0:
        return None
    if code == 1:
        located = re.compile(r"^%s:\d+:\d+: error: " % re.escape(path), re.M)
        if located.search(err):
            return None
        return "exit status 1 without a located error"
    if code == "timeout":
        return "did not finish"
    if isinstance(code, int) and code < 0:
        return "killed by signal %d" % -code
    return "exit status %s" % code


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--translate", required=True,
                        help="path of varn-translate")
    parser.add_argument("--cpu-seconds", type=float, default=1.0)
    parser.add_argument("--memory-mb", type=int, default=1024,
                        help="address-space limit; 0 for none (sanitizers)")
    parser.add_argument("--max-mutants", type=int, default=0,
                        help="per file, a random sample of this many; 0: all")
    parser.add_argument("--per-kind", type=int, default=64,
                        help="random positions per kind of byte change")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count())
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    memory = args.memory_mb * 1024 * 1024

    failures = total = 0
    workdir = tempfile.mkdtemp(prefix="varn-mutate-")
    try:
        for original in args.files:
            with open(original, "rb") as f:
                data = f.read()
            rng = random.Random("%d:%s" % (args.seed, os.path.basename(
                original)))
            cpu_limit = args.cpu_seconds
            # The intact file may itself be an error case.
            code, err, cpu = run(args.translate, original, 60, 0)
            problem = check(code, err, original)
            if problem:
                print("FAIL: %s, intact: %s\n%s" % (original, problem, err))
                failures += 1
                continue
            # A mutant may take as long as the intact file and then some:
            # on a busy machine one run of it can take half as long again.
            if 3 * cpu > cpu_limit:
                cpu_limit = 3 * cpu
                print("note: %s takes %.2f s intact; its mutants get %.2f s" %
                      (original, cpu, cpu_limit))

            cases = list(mutants(data, rng, args.per_kind))
            if args.max_mutants and len(cases) > args.max_mutants:
                cases = rng.sample(cases, args.max_mutants)
            suffix = os.path.splitext(original)[1] or ".aig"

            def attempt(numbered):
                number, (what, mutant) = numbered
                path = os.path.join(workdir, "mutant-%d%s" % (number, suffix))
                with open(path, "wb") as f:
                    f.write(mutant)
                code, err, _ = run(args.translate, path, cpu_limit, memory)
                problem = check(code, err, path)
                if not problem:
                    os.remove(path)
                return what, path, problem, err

            start = time.time()
            file_failures = 0
            with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
                for what, path, problem, err in pool.map(attempt,
                                                         enumerate(cases)):
                    total += 1
                    if problem:
                        file_failures += 1
                        print("FAIL: %s, %s: %s (kept as %s)\n%s" %
                              (original, what, problem, path, err[-2000:]))
            failures += file_failures
            print("%s: %d mutants, %d failed, %.1f s" %
                  (original, len(cases), file_failures, time.time() - start))
    finally:
        if not os.listdir(workdir):
            os.rmdir(workdir)
    print("%d mutants, %d failed" % (total, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
