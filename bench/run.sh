#!/usr/bin/env bash
# Builds and runs the benchmarks; each prints NAME: X ms, floor Y ms, ratio R.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
BUILD_DIR="$build" "$here/scripts/build.sh" >/dev/null
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bench/bench_editor"
[ -x "$build/bench/bench_kits" ] && "$build/bench/bench_kits" "$build/loomwright-kits"
exit 0
