#!/usr/bin/env python3
"""Checks the drivers' bytecode writer against MLIR's own.

    check-bytecode.py PATH...

For each AIGER file, `varn-translate --import-aiger F --emit-bytecode` is
written by the drivers' writer and by MLIR's (the hidden
--mlir-bytecode-writer); both files, and the bytecode that `varn-opt` writes
back from the first (the hand-off, with the drivers' writer), must:
  - print, read back by `varn-opt --mlir-print-debuginfo`, exactly as the
    text translation with --mlir-print-debuginfo prints (but for the line
    that varn-opt ends its output with);
  - export, after `varn-opt --aig-strash`, to the same AIGER file, which
    depends on the order of each value's uses.
A PATH that is a directory stands for the *.aig and *.aag files in it. The
tools are taken from PATH. Each file gives one line, "ok NAME: DETAIL" or
"FAIL NAME: WHY"; any failure makes the exit status 1.
"""

import os
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import checkutil  # noqa: E402
from checkutil import run  # noqa: E402


def tool(name):
    return checkutil.tool(name, "check-bytecode")


def check(path, scratch):
    translate, opt = tool("varn-translate"), tool("varn-opt")
    printed = run([translate, "--import-aiger", path,
                   "--mlir-print-debuginfo"]).rstrip(b"\n")
    strashed = None
    ours = os.path.join(scratch, "ours.mlirbc")
    handed = os.path.join(scratch, "handed.mlirbc")
    theirs = os.path.join(scratch, "theirs.mlirbc")
    run([translate, "--import-aiger", path, "--emit-bytecode", "-o", ours])
    run([opt, ours, "--emit-bytecode", "-o", handed])
    run([translate, "--import-aiger", path, "--emit-bytecode", "-o", theirs,
         "--mlir-bytecode-writer"])
    for what, file in (("our file", ours), ("our file handed on", handed),
                       ("MLIR's writer's file", theirs)):
        if run([opt, file, "--mlir-print-debuginfo"]).rstrip(b"\n") != \
                printed:
            raise ValueError("%s prints differently" % what)
        aig = os.path.join(scratch, "strashed.aig")
        run([opt, file, "--aig-strash", "-o", aig])
        with open(aig, "rb") as f:
            exported = f.read()
        if strashed is None:
            strashed = exported
        elif exported != strashed:
            raise ValueError("%s exports differently after --aig-strash"
                             % what)
    return "%d bytes of IR, the same from both writers and the hand-off" % len(
        printed)


def main(argv):
    if not argv:
        sys.exit(__doc__)
    files = checkutil.files_of(argv, (".aig", ".aag"), "check-bytecode",
                               "AIGER files")
    with tempfile.TemporaryDirectory() as scratch:
        return checkutil.check_each(files, lambda path: check(path, scratch))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
