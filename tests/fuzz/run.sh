#!/usr/bin/env bash
# Builds the reader's fuzz target with clang and runs it for a bounded time
# (FUZZ_SECONDS, 20 by default) from a small seed corpus.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$here/../../kitconfig"
out="${1:-$here/../../build/fuzz}"
mkdir -p "$out/corpus"
cp "$here"/seeds/* "$out/corpus/" 2>/dev/null || true
cli="$here/../../cli"
shell="$here/../../shell"
core=()
for f in "$src"/*.cpp; do [ "$(basename "$f")" = platform_win32.cpp ] || core+=("$f"); done
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$src" -I"$cli" -I"$shell" "$here/fuzz_reader.cpp" "$cli"/common.cpp "$cli"/walk.cpp \
  "$cli"/formats.cpp "$shell"/settings.cpp "${core[@]}" \
  -o "$out/fuzz_reader"
"$out/fuzz_reader" -max_total_time="${FUZZ_SECONDS:-20}" -max_len=4096 -print_final_stats=1 \
  "$out/corpus" 2>"$out/fuzz.log" || { tail -40 "$out/fuzz.log"; exit 1; }
runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/fuzz.log" | grep -o '[0-9]*$')
echo "fuzz_reader: ${runs:-?} inputs, no failure"
