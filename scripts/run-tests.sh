#!/usr/bin/env bash
# Sets up and builds, then runs every test (lit tests and unit tests) under
# lit, which ends with a summary that counts them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
build="$root/${BUILD_DIR:-build}"
exec "$(llvm-config-22 --bindir)/lit" -sv "$build/test" "$build/test/Unit"
