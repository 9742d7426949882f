#!/usr/bin/env bash
# Builds the editor and starts it. The first time, when the program has no
# setting.ini yet, it is pointed at the sample GDB folder of the repository.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/build}"
# Only what building and running the editor needs (./test.sh installs the
# rest: the test tools, Wine and MinGW).
"$here/scripts/install-deps.sh" cmake make g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev \
  fonts-liberation fonts-wqy-microhei python3-fonttools
BUILD_DIR="$build" "$here/scripts/build.sh"
if [ ! -e "$build/setting.ini" ]; then
  printf "'%s/'\r\n" "$here/sample/GDB" > "$build/setting.ini"
fi
exec "$build/ardelle-loomwright" "$@"
