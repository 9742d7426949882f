#!/usr/bin/env bash
# Builds everything and runs every test: the Qt Test programs through CTest,
# then a short bounded run of the reader's fuzz target.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/build}"
"$here/scripts/install-deps.sh"
BUILD_DIR="$build" "$here/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
(cd "$build" && ctest --output-on-failure -j2)
"$here/tests/fuzz/run.sh" "$build/fuzz"
