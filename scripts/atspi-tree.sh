#!/usr/bin/env bash
# Starts the editor under Xvfb on the sample GDB with a session bus and the
# accessibility bus, and prints its tree as a screen reader reads it
# (scripts/atspi-tree.py; arguments are passed on, e.g. --bad-colour).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${BUILD_DIR:-$here/build}")"
BUILD_DIR="$build" "$here/scripts/build.sh" >/dev/null
prog="$(mktemp -d)"
trap 'rm -rf "$prog"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true' EXIT
cp -r "$build/Temp" "$prog/Temp"  # a copy: the program takes no data folder reached through a link
cp "$build/ardelle-loomwright" "$prog/ardelle-loomwright"  # its folder holds setting.ini
printf "'%s/'\r\n" "$here/sample/GDB" > "$prog/setting.ini"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  sleep 0.5
  "$1/ardelle-loomwright" >/dev/null 2>&1 &
  editor=$!
  status=0
  /usr/bin/python3 "${ATSPI_SCRIPT:-$2}" "${@:3}" || status=$?
  kill "$editor" 2>/dev/null || true
  exit "$status"' _ "$prog" "$here/scripts/atspi-tree.py" "$@"
