#!/usr/bin/env python3
"""Mutation test of reading MLIR bytecode in both drivers.

For each given AIGER file, writes its module as bytecode
(`varn-translate --import-aiger FILE --emit-bytecode`) and derives mutants:
truncations, one byte changed, and random pairs of bytes changed. Reads each
mutant with `varn-opt MUTANT` and with `varn-translate --export-aiger MUTANT`
under a CPU and an address-space limit and requires that each either
succeeds or fails with exit status 1 and one error line, located at a file,
line and column (or at an operation that the file itself locates nowhere,
"<unknown>:0:"); a signal, any other status, a fatal error, running out of
memory or reaching a limit is a failure, and the mutant is kept for a
fixture. With --corrupt, the given files are bytecode already, each must
fail so, and its error line is printed.

    mutate-bytecode.py --opt OPT --translate TRANSLATE FILE.aag...
    mutate-bytecode.py --opt OPT --translate TRANSLATE --pairs 300 FILE.aag...
    mutate-bytecode.py --opt OPT --translate TRANSLATE --corrupt FILE.mlirbc...

where OPT and TRANSLATE are build/bin/varn-opt and build/bin/varn-translate.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mutate import limit  # noqa: E402


def mutants(data, rng, pairs):
    """Yields (description, bytes) pairs."""
    size = len(data)
    for offset in range(0, size, max(1, size // 64)):
        yield "truncated at %d" % offset, data[:offset]
    for pos in range(size):
        for value in (0x00, 0xFF, data[pos] ^ 0x01, data[pos] ^ 0x80):
            if value != data[pos]:
                yield ("byte %d set to 0x%02x" % (pos, value),
                       data[:pos] + bytes([value]) + data[pos + 1:])
    for _ in range(pairs):
        mutant = bytearray(data)
        changes = []
        for pos in rng.sample(range(size), 2):
            mutant[pos] = rng.randrange(256)
            changes.append("%d to 0x%02x" % (pos, mutant[pos]))
        yield "bytes " + " and ".join(changes), bytes(mutant)


def run(command, path, cpu_seconds, memory_bytes):
    """Runs `command` on `path`; returns (returncode, stderr)."""
    try:
        proc = subprocess.run(
            command + [path, "-o", os.devnull], stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            timeout=5 * cpu_seconds + 5,
            preexec_fn=limit(cpu_seconds, memory_bytes))
        return proc.returncode, proc.stderr.decode(errors="replace")
    except subprocess.TimeoutExpired as e:
        return "timeout", (e.stderr or b"").decode(errors="replace")


LOCATED = re.compile(r"^(.+:\d+:\d+|<unknown>:0): error: ")


def judge(code, err):
    """None when the outcome is acceptable, else what is wrong."""
    if code == "timeout":
        return "did not finish"
    if isinstance(code, int) and code < 0:
        return "killed by signal %d" % -code
    if code not in (0, 1):
        return "exit status %s" % code
    if "LLVM ERROR" in err or "Stack dump" in err:
        return "fatal error"
    if "out of memory" in err:
        return "out of memory"
    if code == 0:
        return None
    errors = [line for line in err.splitlines() if " error: " in line]
    if len(errors) != 1:
        return "%d error lines" % len(errors)
    if not LOCATED.match(errors[0]):
        return "error without a location"
    return None


def check_corrupt(files, drivers, cpu_seconds, memory):
    """Each of `files` must fail in each driver with one error line."""
    failures = 0
    for path in files:
        for name, command in drivers.items():
            code, err = run(command, path, cpu_seconds, memory)
            problem = judge(code, err) or (code == 0 and "exit status 0")
            errors = [l for l in err.splitlines() if " error: " in l]
            if problem:
                failures += 1
                print("FAIL: %s: %s: %s\n%s" % (path, name, problem,
                                                err[-1500:]))
            else:
                print("%s: %s: %s" % (os.path.basename(path), name,
                                      errors[0]))
    print("%d files, %d failed" % (len(files), failures))
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--opt", required=True, help="path of varn-opt")
    parser.add_argument("--translate", required=True,
                        help="path of varn-translate")
    parser.add_argument("--opt-flag", action="append", default=[],
                        help="a flag of varn-opt's runs; may be repeated")
    parser.add_argument("--cpu-seconds", type=float, default=1.0)
    parser.add_argument("--memory-mb", type=int, default=1024,
                        help="address-space limit; 0 for none (sanitizers)")
    parser.add_argument("--pairs", type=int, default=300,
                        help="random two-byte mutants per file")
    parser.add_argument("--max-mutants", type=int, default=0,
                        help="per file, a random sample of this many; 0: all")
    parser.add_argument("--keep", help="folder for the failing mutants")
    parser.add_argument("--corrupt", action="store_true",
                        help="the files are corrupt bytecode; print errors")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count())
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    memory = args.memory_mb * 1024 * 1024
    translate = args.translate
    drivers = {
        "varn-opt": [args.opt] + args.opt_flag,
        "varn-translate": [translate, "--export-aiger"],
    }

    if args.corrupt:
        return check_corrupt(args.files, drivers, args.cpu_seconds, memory)

    failures = total = 0
    workdir = tempfile.mkdtemp(prefix="varn-mutate-bytecode-")
    try:
        for original in args.files:
            proc = subprocess.run(
                [translate, "--import-aiger", original, "--emit-bytecode"],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
            data = proc.stdout
            rng = random.Random("%d:%s" % (args.seed,
                                           os.path.basename(original)))
            cases = list(mutants(data, rng, args.pairs))
            if args.max_mutants and len(cases) > args.max_mutants:
                cases = rng.sample(cases, args.max_mutants)

            def attempt(numbered):
                number, (what, mutant) = numbered
                path = os.path.join(workdir, "mutant-%d.mlirbc" % number)
                with open(path, "wb") as f:
                    f.write(mutant)
                found = []
                for name, command in drivers.items():
                    code, err = run(command, path, args.cpu_seconds, memory)
                    problem = judge(code, err)
                    if problem:
                        found.append((name, problem, err))
                if not found:
                    os.remove(path)
                return what, path, found

            file_failures = 0
            with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
                for what, path, found in pool.map(attempt, enumerate(cases)):
                    total += 1
                    if not found:
                        continue
                    file_failures += 1
                    kept = path
                    if args.keep:
                        os.makedirs(args.keep, exist_ok=True)
                        kept = os.path.join(args.keep, "%s-%s" % (
                            os.path.basename(original), os.path.basename(path)))
                        shutil.copy(path, kept)
                    for name, problem, err in found:
                        print("FAIL: %s, %s: %s: %s (kept as %s)\n%s" %
                              (original, what, name, problem, kept,
                               err[-1500:]))
            failures += file_failures
            print("%s: %d mutants, %d failed" %
                  (original, len(cases), file_failures))
    finally:
        if not args.keep:
            shutil.rmtree(workdir, ignore_errors=True)
    print("%d mutants, %d failed" % (total, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
