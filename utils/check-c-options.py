#!/usr/bin/env python3
"""Checks that the C API carries every option of the C++ API.

    check-c-options.py CXX_HEADER... --c C_HEADER --impl C_API_SOURCE

For each options struct of the C++ headers (ImportAIGEROptions and
ExportAIGEROptions), the C header's struct of the same kind
(VarnAIGERImportOptions, VarnAIGERExportOptions) must have a field of the
same name, and the C API's source must set the field in the struct's
initialiser ("options->NAME =") and pass it on to the C++ struct
("options.NAME ="); the C struct may add NAMEUserData beside a callback
NAME. Prints "ok STRUCT: FIELDS" or "FAIL STRUCT: WHY" for
each struct; any failure makes the exit status 1.
"""
import re
import sys

PAIRS = {"ImportAIGEROptions": "VarnAIGERImportOptions",
         "ExportAIGEROptions": "VarnAIGERExportOptions"}


def without_comments(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def declarations(body):
    """The declarations at the outer level of a struct's body, with what
    nested braces hold (an enum's values, a function's body) left out."""
    depth, current, result = 0, [], []
    for char in body:
        if char == "{":
            depth += 1
            if depth == 1:
                current.append("{}")
        elif char == "}":
            depth -= 1
        elif depth == 0 and char == ";":
            result.append("".join(current).strip())
            current = []
        elif depth == 0:
            current.append(char)
    return result


def fields(text, struct):
    """The field names of `struct` in `text`, or None when it is not there."""
    match = re.search(r"struct\s+%s\s*\{" % struct, text)
    if not match:
        return None
    depth, end = 1, match.end()
    while depth and end < len(text):
        depth += {"{": 1, "}": -1}.get(text[end], 0)
        end += 1
    names = []
    for decl in declarations(text[match.end():end - 1]):
        decl = re.sub(r"\s*\{\}\s*$", "", decl.split("=")[0]).strip()
        # Nested types, aliases and functions are not fields.
        if (re.match(r"(enum|struct|class|union|using|typedef|static)\b", decl)
                or re.search(r"\)\s*(const|override|noexcept|final|\s)*$",
                             decl)):
            continue
        name = re.search(r"(\w+)$", decl)
        if name:
            names.append(name.group(1))
    return names


def main(argv):
    try:
        split = argv.index("--c")
        cxx_paths = argv[:split]
        c_path, impl_flag, impl_path = argv[split + 1:split + 4]
        assert impl_flag == "--impl" and cxx_paths
    except (ValueError, AssertionError):
        sys.exit(__doc__)
    cxx = without_comments("".join(open(p).read() for p in cxx_paths))
    c = without_comments(open(c_path).read())
    impl = without_comments(open(impl_path).read())
    failed = False
    for cxx_struct, c_struct in PAIRS.items():
        cxx_fields = fields(cxx, cxx_struct)
        c_fields = fields(c, c_struct)
        problems = []
        if not cxx_fields:
            problems.append("no struct %s in the C++ headers" % cxx_struct)
        if c_fields is None:
            problems.append("no struct %s in the C header" % c_struct)
        for name in cxx_fields or []:
            if name not in (c_fields or []):
                problems.append("%s has no field %s" % (c_struct, name))
            elif not re.search(r"options->%s\s*=" % name, impl):
                problems.append("the initialiser of %s does not set %s"
                                % (c_struct, name))
            elif not re.search(r"options\.%s\s*=" % name, impl):
                problems.append("%s is not passed on to %s"
                                % (name, cxx_struct))
        for name in c_fields or []:
            # A C callback's user data goes with the C++ callback.
            if name.endswith("UserData") and name[:-8] in (cxx_fields or []):
                continue
            if name not in (cxx_fields or []):
                problems.append("%s has field %s that %s has not"
                                % (c_struct, name, cxx_struct))
        if problems:
            failed = True
            print("FAIL %s: %s" % (c_struct, "; ".join(problems)))
        else:
            print("ok %s: %s" % (c_struct, ", ".join(cxx_fields)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
