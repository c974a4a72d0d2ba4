#!/usr/bin/env python3
"""Frames JSON-RPC messages as a language server reads them on stdin.

    lsp-frame.py FILE

FILE holds messages separated by lines "// -----"; lines starting with "#"
or "//" are left out. Each message is written to stdout with its
"Content-Length" header, as an editor sends it.
"""
import json
import sys


def main(argv):
    if len(argv) != 1:
        sys.exit(__doc__)
    text = open(argv[0]).read()
    out = sys.stdout.buffer
    for chunk in text.split("\n// -----\n"):
        lines = [l for l in chunk.splitlines()
                 if not l.startswith("#") and not l.startswith("//")]
        body = "\n".join(lines).strip()
        if not body:
            continue
        data = json.dumps(json.loads(body)).encode()
        out.write(b"Content-Length: %d\r\n\r\n" % len(data) + data)
    out.flush()


if __name__ == "__main__":
    main(sys.argv[1:])
