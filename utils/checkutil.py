"""What the check scripts share: finding tools, running them, listing files."""

import os
import shutil
import subprocess
import sys

import aig2aag


def tool(name, prog):
    """The path of `name` on PATH; ends `prog` with a message without it."""
    path = shutil.which(name)
    if not path:
        sys.exit("%s: %s is not on PATH" % (prog, name))
    return path


def run(argv, stdin=None):
    """The standard output of `argv`; raises with its errors when it fails."""
    result = subprocess.run(argv, input=stdin, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    if result.returncode:
        raise RuntimeError("%s failed: %s" % (os.path.basename(argv[0]),
                                              result.stderr.decode()[:500]))
    return result.stdout


def files_of(paths, suffixes, prog, what):
    """The files named by `paths`, a directory standing for its files that end
    in one of `suffixes`; ends `prog` when there are none."""
    files = []
    for path in paths:
        if os.path.isdir(path):
            files += sorted(os.path.join(path, name)
                            for name in os.listdir(path)
                            if name.endswith(suffixes))
        else:
            files.append(path)
    if not files:
        sys.exit("%s: no %s in %s" % (prog, what, paths))
    return files


def check_each(files, check):
    """Prints "ok NAME: DETAIL" or "FAIL NAME: WHY" for `check(path)` of each
    file, where DETAIL is what it returns; the exit status, 1 on a failure."""
    status = 0
    for path in files:
        name = os.path.basename(path)
        try:
            print("ok %s: %s" % (name, check(path)))
        except (RuntimeError, ValueError, aig2aag.FormatError) as error:
            print("FAIL %s: %s" % (name, error))
            status = 1
    return status
