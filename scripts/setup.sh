#!/usr/bin/env bash
# Installs what the build needs (Debian 12, as root) when it is missing, then
# configures and builds into ${BUILD_DIR:-build}. Safe to run again: it only
# does what is not done yet. Extra arguments go to the CMake configuration.
set -euo pipefail
cd "$(dirname "$0")/.."

# yosys writes circuits that some tests import; berkeley-abc and yosys judge
# the export in the tests (which are unsupported without them); graphviz
# renders the README's drawing; gtkwave's vcd2fst reads varn-sim's
# waveforms in the tests; xz-utils makes the tests' xz files.
packages=(cmake ninja-build g++ python3 pkgconf libgtest-dev libbenchmark-dev
          zlib1g-dev liblzma-dev xz-utils llvm-22-dev llvm-22-tools
          libmlir-22-dev mlir-22-tools berkeley-abc yosys graphviz gtkwave)
if [[ "${VARN_WITH_CLANG:-0}" == 1 ]]; then
  packages+=(clang-22 libclang-rt-22-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
    || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  if ! apt-cache show llvm-22-dev >/dev/null 2>&1 || [[ ! -d /var/lib/apt/lists ]] \
     || [[ -z "$(ls /var/lib/apt/lists 2>/dev/null | grep -v lock)" ]]; then
    apt-get update -q >&2
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >&2 || {
    apt-get update -q >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >&2
  }
fi

build_dir="${BUILD_DIR:-build}"
if [[ ! -f "$build_dir/build.ninja" || $# -gt 0 ]]; then
  cmake -S . -B "$build_dir" -G Ninja "$@" >&2
fi
cmake --build "$build_dir" >&2
