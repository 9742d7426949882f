#!/usr/bin/env bash
# Builds everything and runs every test: the Qt Test programs through CTest,
# a short bounded run of the reader's fuzz target, and the Windows build of
# loomwright-kits under Wine compared with the Linux build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/build}"
"$here/scripts/install-deps.sh"
# Warnings are errors here.
BUILD_DIR="$build" LOOMWRIGHT_CMAKE_OPTIONS="-DLOOMWRIGHT_WERROR=ON" "$here/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
(cd "$build" && ctest --output-on-failure -j2)
"$here/tests/fuzz/run.sh" "$build/fuzz"
# The Windows build of the tool under Wine against the Linux build.
BUILD_DIR="$build" "$here/scripts/test-windows.sh"
