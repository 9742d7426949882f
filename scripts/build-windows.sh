#!/usr/bin/env bash
# Cross-builds the editor (ardelle-loomwright.exe), the tool
# (loomwright-kits.exe) and the Qt Test programs for 64-bit Windows with
# MinGW-w64 into build-windows/ (or $WINDOWS_BUILD_DIR), statically linked:
# the programs need only the DLLs every Windows has.
#
# The editor needs a static Qt for Windows, which Debian does not ship: it is
# built once from Debian's own qt6-base source by scripts/build-windows-qt.sh
# into ~/.cache/ardelle-loomwright (about 35 minutes on two cores the first
# time) and reused after that.
#
# With --tool-only, only the kit core and loomwright-kits.exe (no Qt needed).
# Installs the cross-compiler, Wine and the build tools when missing.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${WINDOWS_BUILD_DIR:-$here/build-windows}"
tool_only=0
[ "${1:-}" = "--tool-only" ] && tool_only=1

"$here/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix wine64 cmake make ninja-build icoutils qt6-base-dev-tools fonts-wqy-microhei python3-fonttools dpkg-dev xz-utils patch perl unzip xvfb

if [ $tool_only = 1 ]; then
  cmake -S "$here" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DLOOMWRIGHT_CORE_ONLY=ON \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
else
  qt="$("$here/scripts/build-windows-qt.sh" | tail -1)"
  # A build folder made against another Qt (or none) starts afresh: CMake
  # would keep finding the Qt it found first.
  if [ -f "$out/CMakeCache.txt" ] && ! grep -qx "LOOMWRIGHT_WINDOWS_QT:PATH=$qt" "$out/CMakeCache.txt"; then
    rm -rf "$out/CMakeCache.txt" "$out/CMakeFiles"
  fi
  cmake -S "$here" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DLOOMWRIGHT_WINDOWS_QT:PATH="$qt" \
    -DCMAKE_BUILD_TYPE=Release -DLOOMWRIGHT_CORE_ONLY=OFF -DBUILD_TESTING=ON \
    -DCMAKE_PREFIX_PATH="$qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >/dev/null
fi
cmake --build "$out" -j"$(nproc)" >"$out/build.log" 2>&1 || { grep -E "error|Error" "$out/build.log" | head -30 >&2; exit 1; }
# The template beside the programs, as in the build folder on Linux.
mkdir -p "$out/Temp"
cp "$here/Temp/config.txt" "$out/Temp/config.txt"
echo "built: $out/loomwright-kits.exe"
[ $tool_only = 1 ] || echo "built: $out/ardelle-loomwright.exe"
