#!/usr/bin/env bash
# Runs the fuzz targets for SECONDS in all (default 60), shared equally:
#   fuzz/run.sh SECONDS [libFuzzer options...]
# The targets are the import (varn-aiger-fuzzer), the round trip of import
# and export (varn-aiger-roundtrip-fuzzer), the export of generated modules
# (varn-aiger-export-fuzzer) and reading bytecode (varn-bytecode-fuzzer);
# FUZZ_TARGETS="import roundtrip export bytecode" picks some of them. Builds
# them into ${BUILD_DIR:-build-fuzz} with clang-22 when needed, seeds a fresh
# temporary corpus per target (the AIGER targets with the test fixtures and
# the shared corpus, the export target with fuzz/corpus/export, the bytecode
# target with the bytecode of the AIGER seeds up to 256 KB, written by that
# build's varn-translate, and the corrupt bytecode of the tests), and runs
# ${FUZZ_JOBS:-1} jobs per target. Fails when
# libFuzzer reports a crash, a leak, a timeout or running out of memory; the
# input that shows it goes to ${FUZZ_ARTIFACTS:-$BUILD_DIR/fuzz-artifacts}.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="$root/${BUILD_DIR:-build-fuzz}"
artifacts="${FUZZ_ARTIFACTS:-$build/fuzz-artifacts}"
corpus_dir="${VARN_CORPUS_DIR:-$root/../shared/corpus/hwmcc24}"
jobs="${FUZZ_JOBS:-1}"
read -r -a targets <<< "${FUZZ_TARGETS:-import roundtrip export bytecode}"

declare -A binaries=([import]=varn-aiger-fuzzer
                     [roundtrip]=varn-aiger-roundtrip-fuzzer
                     [export]=varn-aiger-export-fuzzer
                     [bytecode]=varn-bytecode-fuzzer)
for target in "${targets[@]}"; do
  [[ -n "${binaries[$target]:-}" ]] || { echo "fuzz: no target '$target'" >&2; exit 2; }
done

if [[ ! -f "$build/build.ninja" ]]; then
  VARN_WITH_CLANG=1 BUILD_DIR="${BUILD_DIR:-build-fuzz}" "$root/scripts/setup.sh" \
    -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 \
    -DVARN_ENABLE_FUZZERS=ON
fi
for target in "${targets[@]}"; do
  cmake --build "$build" --target "${binaries[$target]}" >&2
  # The bytecode seeds are written by the driver.
  if [[ "$target" == bytecode ]]; then
    cmake --build "$build" --target varn-translate >&2
  fi
done

seeds="$(mktemp -d)"
trap 'rm -rf "$seeds"' EXIT
mkdir "$seeds/aiger" "$seeds/export"
n=0
while IFS= read -r -d '' f; do
  cp "$f" "$seeds/aiger/seed-$((n++))"
done < <(find "$root/test" "$root/examples" -type f \
           \( -name '*.aag' -o -name '*.aig' \) -print0)
# Compressed seeds, so that mutations reach the decompressed text and the
# formats' own fields as well.
gzip -c "$root/examples/worked-example.aag" > "$seeds/aiger/seed-$((n++))"
xz -c "$root/examples/worked-example.aag" > "$seeds/aiger/seed-$((n++))"
if [[ -d "$corpus_dir" ]]; then
  for f in "$corpus_dir"/*.aig; do
    [[ -f "$f" ]] && cp "$f" "$seeds/aiger/seed-$((n++))"
  done
fi
cp "$root"/fuzz/corpus/export/* "$seeds/export/"
if [[ " ${targets[*]} " == *" bytecode "* ]]; then
  mkdir "$seeds/bytecode"
  for f in "$seeds"/aiger/*; do
    (($(stat -c %s "$f") <= 262144)) || continue
    "$build/bin/varn-translate" --import-aiger "$f" --emit-bytecode \
      -o "$seeds/bytecode/$(basename "$f")" 2>/dev/null || true
  done
  cp "$root"/test/Inputs/Reliability/bytecode/*.mlirbc "$seeds/bytecode/"
fi

share=$((seconds / ${#targets[@]}))
((share > 0)) || share=1
mkdir -p "$artifacts"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
for target in "${targets[@]}"; do
  options=(-max_total_time="$share" -timeout=10 -rss_limit_mb=1024
           -artifact_prefix="$artifacts/$target-" -print_final_stats=1)
  if [[ "$target" == export ]]; then
    corpus="$seeds/export"
    options+=(-max_len=4096)
  elif [[ "$target" == bytecode ]]; then
    corpus="$seeds/bytecode"
    options+=(-max_len=65536)
  else
    # Each target mutates a corpus of its own.
    corpus="$seeds/$target"
    cp -r "$seeds/aiger" "$corpus"
    options+=(-dict="$root/fuzz/aiger.dict" -max_len=32768)
  fi
  if ((jobs > 1)); then
    options+=(-fork="$jobs")
  fi
  echo "fuzz: $target, $(ls "$corpus" | wc -l) seeds, $share s, $jobs job(s)" >&2
  "$build/bin/${binaries[$target]}" "${options[@]}" "$@" "$corpus"
done
