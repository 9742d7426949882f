#!/usr/bin/env bash
# Builds everything and runs every test: the Qt Test programs through CTest,
# a short bounded run of the reader's fuzz target, and the Windows build
# under Wine: the tool compared with the Linux build, the Qt Test programs,
# the editor's window, the zip and the installer. The first run builds a
# static Qt for Windows once (about 35 minutes, cached in ~/.cache).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/build}"
"$here/scripts/install-deps.sh"
# Warnings are errors here.
BUILD_DIR="$build" LOOMWRIGHT_CMAKE_OPTIONS="-DLOOMWRIGHT_WERROR=ON" "$here/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
(cd "$build" && ctest --output-on-failure -j2)
"$here/tests/fuzz/run.sh" "$build/fuzz"
# The Windows build under Wine.
BUILD_DIR="$build" "$here/scripts/test-windows.sh"
