#!/usr/bin/env bash
# Starts the editor under Xvfb on the sample GDB, selects a kit and writes a
# screenshot to build/editor.png (or the path given). SCREEN sets the
# virtual screen (default 760x720x24), e.g. with QT_SCALE_FACTOR=1.5.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${BUILD_DIR:-$here/build}")"
out="${1:-$build/editor.png}"
kit="${KIT:-$here/sample/GDB/uni/Riverside FC/p1}"
"$here/scripts/install-deps.sh"
BUILD_DIR="$build" "$here/scripts/build.sh" >/dev/null

prog="$(mktemp -d)"
trap 'rm -rf "$prog"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true' EXIT
# A copy: the program takes no data folder reached through a link.
cp -r "$build/Temp" "$prog/Temp"
printf "'%s/'\r\n" "$here/sample/GDB" > "$prog/setting.ini"

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 ${SCREEN:-760x720x24} -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/tests/editor_screenshot" "$prog" "$kit" "$out"
echo "screenshot: $out"
