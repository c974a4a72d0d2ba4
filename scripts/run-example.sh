#!/usr/bin/env bash
# Sets up and builds, then imports an AIGER file and prints its IR: the
# bundled worked example, or the file given as the first argument.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
input="${1:-$root/examples/worked-example.aag}"
[[ "$input" = /* ]] || input="$PWD/$input"
"$root/scripts/setup.sh"
exec "$root/${BUILD_DIR:-build}/bin/varn-translate" --import-aiger "$input"
