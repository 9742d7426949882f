#!/usr/bin/env bash
# Builds and runs the benchmarks; each prints NAME: X ms, floor Y ms, ratio R.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
BUILD_DIR="$build" "$here/scripts/build.sh" >/dev/null
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bench/bench_editor"
# Start-up once more on a real X server, against the same floor there.
if command -v Xvfb >/dev/null; then
  display=":$((150 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/bench/bench_editor" --startup-only 2>/dev/null | sed -e 's/^startup:/startup on Xvfb:/' -e 's/^startup memory:/startup memory on Xvfb:/'
  kill "$xvfb" 2>/dev/null || true
fi
[ -x "$build/bench/bench_kits" ] && "$build/bench/bench_kits" "$build/loomwright-kits"
exit 0
