#!/usr/bin/env python3
"""Prints one line per (file, options) run of the drivers: the SHA-256 of what
varn-translate writes (IR with locations, or the exported AIGER bytes), of its
diagnostics and its exit code. Two lists taken before and after a change show
with `diff` whatever it changed in the printed IR or the diagnostics.

usage: ir-hashes.py --bin build/bin FILE_OR_DIR... > hashes.txt

A directory stands for its .aag, .aig and .gz files. Every file is imported
with each option set below, threading on and off; then each imported module
is exported in both variants. Folders are stripped from file names in the
output and in the IR's locations so that two trees can be compared.
"""

import argparse
import hashlib
import os
import re
import subprocess
import sys
import tempfile

import checkutil

IMPORT_OPTIONS = [
    [],
    ["--aiger-initial-values"],
    ["--aiger-liveness"],
    ["--aiger-initial-values", "--aiger-liveness"],
    ["--aiger-top-name=renamed"],
]
THREADING = [[], ["--mlir-disable-threading"]]
EXPORT_OPTIONS = [[], ["--aiger-ascii"], ["--aiger-ascii", "--aiger-no-names"],
                  ["--aiger-short-header"]]


def strip(data, folder):
    data = data.replace(folder.encode() + b"/", b"")
    return re.sub(rb'loc\("[^"]*/', b'loc("', data)


def digest(data):
    return hashlib.sha256(data).hexdigest()[:16]


def run(argv, folder):
    result = subprocess.run(argv, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=120)
    return (strip(result.stdout, folder), strip(result.stderr, folder),
            result.returncode)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("paths", nargs="+")
    args = parser.parse_args()
    translate = os.path.join(args.bin, "varn-translate")
    files = checkutil.files_of(args.paths, (".aag", ".aig", ".gz"),
                               "ir-hashes", "AIGER files")
    with tempfile.TemporaryDirectory() as tmp:
        for path in files:
            name = os.path.basename(path)
            folder = os.path.dirname(os.path.abspath(path))
            split = ["--split-input-file"] if path.endswith(".aag") else []
            for options in IMPORT_OPTIONS:
                for threading in THREADING:
                    argv = [translate, "--import-aiger", path,
                            "--mlir-print-debuginfo"] + split + options + threading
                    out, err, rc = run(argv, folder)
                    print(digest(out), digest(err), rc, name,
                          " ".join(options + threading))
                ir = os.path.join(tmp, "ir.mlir")
                out, _, rc = run([translate, "--import-aiger", path] + options,
                                 folder)
                if rc or split:
                    continue
                with open(ir, "wb") as f:
                    f.write(out)
                for export in EXPORT_OPTIONS:
                    out, err, rc = run([translate, "--export-aiger", ir] + export,
                                       tmp)
                    print(digest(out), digest(err), rc, name, "export",
                          " ".join(options + export))
    return 0


if __name__ == "__main__":
    sys.exit(main())
