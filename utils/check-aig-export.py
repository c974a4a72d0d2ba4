#!/usr/bin/env python3
"""Checks the AIGER export against the files it came from.

    check-aig-export.py bytes [--short-header] [--keep-comment]
                              [--gzip | --xz] [--import-flag FLAG]... PATH...
        Importing and exporting gives the file's bytes back, the comment
        section aside (with --keep-comment, which imports with
        --aiger-keep-comment, comment section included): a binary file as
        binary and its ASCII twin (written by aig2aag.py) as ASCII; an ASCII
        file as ASCII. With --gzip the export goes to a file named .gz, which
        `gzip -t` must accept and which must decompress to those bytes; with
        --xz likewise to a file named .xz, through `xz`.
    check-aig-export.py meaning [--import-flag FLAG]... PATH...
        import(export(import F)) prints the same IR as import(F), exported in
        both variants; and exported without names, the same IR as F without
        its symbol table. The binary variant holds a gate's larger input
        literal first, so there a gate may come back with its two inputs
        swapped; those are counted and allowed.
    check-aig-export.py abc [--no-reorder] PATH...
        ABC proves the exported binary file equivalent to the binary original
        (dsec when the circuit has latches, cec otherwise), and so it does for
        the export of the module with its gates and registers in reverse
        order, which the export must number anew (unless --no-reorder: on
        large circuits that proof takes a while).
    check-aig-export.py yosys PATH...
        Yosys reads the exported ASCII file (without names) and writes it as
        binary, and ABC proves that equivalent to the binary original. This
        Yosys turns bad states into outputs and drops invariant constraints,
        so the files must have none of the latter.

A PATH that is a directory stands for the *.aig and *.aag files in it. The
tools are taken from PATH (varn-translate; berkeley-abc and yosys for their
modes). Each file gives one line, "ok NAME: DETAIL" or "FAIL NAME: WHY"; any
failure makes the exit status 1.
"""

import gzip
import lzma
import os
import re
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import aig2aag  # noqa: E402
import checkutil  # noqa: E402
from checkutil import run  # noqa: E402


def tool(name):
    return checkutil.tool(name, "check-aig-export")


# Per compression of the output (none, --gzip, --xz): the output name's
# suffix and how to decompress what was written.
COMPRESSIONS = {
    None: ("", lambda data: data),
    "gzip": (".gz", gzip.decompress),
    "xz": (".xz", lzma.decompress),
}


def files_of(paths):
    return checkutil.files_of(paths, (".aig", ".aag"), "check-aig-export", "AIGER files")


def split_symbols(data):
    """The file up to its symbol table, and the symbol table and the rest."""
    if data.startswith(b"aig"):
        rest = aig2aag.decode(data)["rest"]
        return data[:len(data) - len(rest)], rest
    header = data[:data.index(b"\n")].split()[1:]
    counts = [int(word) for word in header] + [0] * (9 - len(header))
    _, i, l, o, a, b, c, j, f = counts
    lines = data.split(b"\n")
    before = 1 + i + l + o + b + c + j
    sizes = [int(line) for line in lines[1 + i + l + o + b + c:before]]
    before += sum(sizes) + f + a
    head = b"".join(line + b"\n" for line in lines[:before])
    return head, data[len(head):]


def without_comment(data):
    """`data` without its comment section (the line "c" and what follows)."""
    head, rest = split_symbols(data)
    kept = []
    for line in rest.split(b"\n"):
        if line.split(b" ")[0] == b"c":
            break
        kept.append(line + b"\n")
    return head + b"".join(kept)[:len(rest)]


class Checker:
    def __init__(self, scratch, import_flags=()):
        self.translate = tool("varn-translate")
        self.scratch = scratch
        self.import_flags = list(import_flags)

    def path(self, name):
        return os.path.join(self.scratch, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as target:
            target.write(data)
        return self.path(name)

    def import_file(self, path):
        return run([self.translate, "--import-aiger", path] +
                   self.import_flags)

    def export(self, ir, name, *flags):
        source = self.write(name + ".mlir", ir)
        run([self.translate, "--export-aiger", source, "-o", self.path(name)]
            + list(flags))
        return self.path(name)

    def check_bytes(self, path, flags, keep_comment, compression):
        with open(path, "rb") as source:
            data = source.read()
        cases = []
        if data.startswith(b"aig"):
            cases.append((path, data, []))
            twin = aig2aag.to_ascii(aig2aag.decode(data))
            cases.append((self.write("twin.aag", twin), twin, ["--aiger-ascii"]))
        else:
            cases.append((path, data, ["--aiger-ascii"]))
        for source, original, variant in cases:
            exported = self.export(self.import_file(source),
                                   "bytes" + COMPRESSIONS[compression][0],
                                   *(flags + variant))
            if compression:
                run([tool(compression), "-t", exported])
            with open(exported, "rb") as result:
                got = COMPRESSIONS[compression][1](result.read())
            want = original if keep_comment else without_comment(original)
            if got != want:
                at = next((k for k, (x, y) in enumerate(zip(got, want))
                           if x != y), min(len(got), len(want)))
                raise RuntimeError("%s export differs from the file at byte %d"
                                   % ("ASCII" if variant else "binary", at))
        return "%d bytes, %s" % (len(data), " and ".join(
            "ASCII" if variant else "binary" for _, _, variant in cases))


SWAPPABLE = re.compile(r"^(\s*\S+ = mavo\.aig\.and_inv )([^,]+), ([^,:]+)( : i1)$",
                       re.M)


def swap_order(text):
    """The IR with each two-input gate's inputs in one fixed order."""
    return SWAPPABLE.sub(lambda m: m.group(1) + ", ".join(
        sorted((m.group(2), m.group(3)))) + m.group(4), text)


def check_meaning(checker, path):
    with open(path, "rb") as source:
        data = source.read()
    named = checker.import_file(path).decode()
    head, _ = split_symbols(data)
    unnamed = checker.import_file(checker.write("unnamed", head)).decode()
    swapped = 0
    for variant in ([], ["--aiger-ascii"]):
        for want, flags in ((named, []), (unnamed, ["--aiger-no-names"])):
            exported = checker.export(named.encode(), "meaning",
                                      *(variant + flags))
            got = checker.import_file(exported).decode()
            if got == want:
                continue
            if variant or swap_order(got) != swap_order(want):
                raise RuntimeError("%s export%s imports to other IR" % (
                    "ASCII" if variant else "binary",
                    " without names" if flags else ""))
            swapped = max(swapped, sum(a != b for a, b in zip(
                got.splitlines(), want.splitlines())))
    return "%d lines of IR%s" % (named.count("\n"), ", %d gates swapped in "
                                 "binary" % swapped if swapped else "")


def reversed_ops(ir):
    """The printed module with the operations of its body in reverse order,
    but for the properties: their order numbers them."""
    lines = ir.split("\n")
    start = next(k for k, line in enumerate(lines)
                 if line.lstrip().startswith("^bb0")) + 1
    end = next(k for k, line in enumerate(lines)
               if line.lstrip().startswith("ondo.output"))
    body = lines[start:end]
    netlist = [line for line in body if "pesk." not in line]
    properties = [line for line in body if "pesk." in line]
    return "\n".join(lines[:start] + netlist[::-1] + properties + lines[end:])


def prove(abc, original, exported, *flags):
    has_latches = int(open(original, "rb").readline().split()[3]) > 0
    command = "dsec" if has_latches else "cec"
    out = run([abc, "-c", " ".join([command] + list(flags) +
                                   [original, exported])]).decode()
    if "Networks are equivalent" not in out:
        raise RuntimeError("%s does not prove %s equivalent: %s" % (
            command, os.path.basename(exported),
            out.strip().splitlines()[-1] if out.strip() else "no output"))
    return command


def check_abc(checker, abc, path, reorder):
    ir = checker.import_file(path)
    exported = checker.export(ir, "abc.aig")
    command = prove(abc, path, exported)
    if not reorder:
        return command + " of the export"
    shuffled = checker.export(reversed_ops(ir.decode()).encode(),
                              "reversed.aig")
    prove(abc, path, shuffled)
    return command + " of the export and of the reversed module"


def check_yosys(checker, abc, yosys, path):
    ir = checker.import_file(path)
    exported = checker.export(ir, "yosys.aag", "--aiger-ascii",
                              "--aiger-no-names")
    rewritten = checker.path("yosys.aig")
    run([yosys, "-q", "-p", "read_aiger %s; write_aiger %s" % (exported,
                                                              rewritten)])
    # Without names ABC pairs the outputs by position.
    return "Yosys read it; " + prove(abc, path, rewritten, "-n")


def main(argv):
    modes = ("bytes", "meaning", "abc", "yosys")
    if len(argv) < 3 or argv[1] not in modes:
        sys.stderr.write(__doc__)
        return 2
    mode, args = argv[1], argv[2:]
    export_flags, import_flags, paths = [], [], []
    reorder, keep_comment, compression = True, False, None
    while args:
        arg = args.pop(0)
        if arg == "--short-header":
            export_flags.append("--aiger-short-header")
        elif arg == "--no-reorder":
            reorder = False
        elif arg == "--keep-comment":
            keep_comment = True
            import_flags.append("--aiger-keep-comment")
        elif arg in ("--gzip", "--xz"):
            compression = arg[2:]
        elif arg == "--import-flag" and args:
            import_flags.append(args.pop(0))
        else:
            paths.append(arg)
    with tempfile.TemporaryDirectory() as scratch:
        checker = Checker(scratch, import_flags)
        abc = tool("berkeley-abc") if mode in ("abc", "yosys") else None
        yosys = tool("yosys") if mode == "yosys" else None

        def check(path):
            if mode == "bytes":
                return checker.check_bytes(path, export_flags, keep_comment,
                                           compression)
            if mode == "meaning":
                return check_meaning(checker, path)
            if mode == "abc":
                return check_abc(checker, abc, path, reorder)
            return check_yosys(checker, abc, yosys, path)

        return checkutil.check_each(files_of(paths), check)

if __name__ == "__main__":
    sys.exit(main(sys.argv))
