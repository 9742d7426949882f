#!/usr/bin/env bash
# Builds the Debian package into build/ (or $BUILD_DIR) and checks it with
# lintian (installed when missing).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
"$here/scripts/install-deps.sh"
BUILD_DIR="$build" "$here/scripts/build.sh" >/dev/null
(cd "$build" && cpack -G DEB)
deb="$(ls -t "$build"/ardelle-loomwright_*.deb | head -1)"
if ! command -v lintian >/dev/null; then
  as_root=(); [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends lintian >/dev/null
fi
lintian --fail-on error "$deb"
echo "package: $deb"
