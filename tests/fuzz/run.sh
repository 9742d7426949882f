#!/usr/bin/env bash
# Builds the reader's fuzz target with clang (tests/fuzz/CMakeLists.txt) and
# runs it for a bounded time (FUZZ_SECONDS, 20 by default) from a small seed
# corpus.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../../build/fuzz}"
mkdir -p "$out/corpus"
cp "$here"/seeds/* "$out/corpus/" 2>/dev/null || true
cmake -S "$here" -B "$out/build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=None >/dev/null
cmake --build "$out/build" --target fuzz_reader -j"$(nproc)" >/dev/null
cp "$out/build/fuzz_reader" "$out/fuzz_reader"
"$out/fuzz_reader" -max_total_time="${FUZZ_SECONDS:-20}" -max_len=4096 -print_final_stats=1 \
  "$out/corpus" 2>"$out/fuzz.log" || { tail -40 "$out/fuzz.log"; exit 1; }
runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/fuzz.log" | grep -o '[0-9]*$')
echo "fuzz_reader: ${runs:-?} inputs, no failure"
