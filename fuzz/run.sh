#!/usr/bin/env bash
# Runs the AIGER import fuzzer for SECONDS (default 60):
#   fuzz/run.sh SECONDS [libFuzzer options...]
# Builds the fuzzer into ${BUILD_DIR:-build-fuzz} with clang-22 when needed,
# seeds a fresh temporary corpus with the test fixtures and the shared
# corpus, and runs ${FUZZ_JOBS:-1} jobs. Fails when libFuzzer reports a
# crash, a leak, a timeout or running out of memory; the input that shows it
# goes to ${FUZZ_ARTIFACTS:-$BUILD_DIR/fuzz-artifacts}.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="$root/${BUILD_DIR:-build-fuzz}"
artifacts="${FUZZ_ARTIFACTS:-$build/fuzz-artifacts}"
corpus_dir="${VARN_CORPUS_DIR:-$root/../shared/corpus/hwmcc24}"
jobs="${FUZZ_JOBS:-1}"

if [[ ! -f "$build/build.ninja" ]]; then
  VARN_WITH_CLANG=1 BUILD_DIR="${BUILD_DIR:-build-fuzz}" "$root/scripts/setup.sh" \
    -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 \
    -DVARN_ENABLE_FUZZERS=ON
fi
cmake --build "$build" --target varn-aiger-fuzzer >&2

seeds="$(mktemp -d)"
trap 'rm -rf "$seeds"' EXIT
n=0
while IFS= read -r -d '' f; do
  cp "$f" "$seeds/seed-$((n++))"
done < <(find "$root/test" "$root/examples" -type f \
           \( -name '*.aag' -o -name '*.aig' \) -print0)
# A compressed seed, so that mutations reach the decompressed text as well.
gzip -c "$root/examples/worked-example.aag" > "$seeds/seed-$((n++))"
if [[ -d "$corpus_dir" ]]; then
  for f in "$corpus_dir"/*.aig; do
    [[ -f "$f" ]] && cp "$f" "$seeds/seed-$((n++))"
  done
fi
echo "fuzz: $n seeds, $seconds s, $jobs job(s)" >&2

mkdir -p "$artifacts"
options=(-max_total_time="$seconds" -dict="$root/fuzz/aiger.dict"
         -max_len=32768 -timeout=10 -rss_limit_mb=2048
         -artifact_prefix="$artifacts/" -print_final_stats=1)
if ((jobs > 1)); then
  options+=(-fork="$jobs")
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
"$build/bin/varn-aiger-fuzzer" "${options[@]}" "$@" "$seeds"
