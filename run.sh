#!/usr/bin/env bash
# Builds the editor and starts it. The first time, when the program has no
# setting.ini yet, it is pointed at the sample GDB folder of the repository.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/build}"
"$here/scripts/install-deps.sh"
BUILD_DIR="$build" "$here/scripts/build.sh"
if [ ! -e "$build/setting.ini" ]; then
  printf "'%s/'\r\n" "$here/sample/GDB" > "$build/setting.ini"
fi
exec "$build/ardelle-loomwright" "$@"
