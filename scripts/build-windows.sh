#!/usr/bin/env bash
# Cross-builds the kit core and loomwright-kits.exe for 64-bit Windows with
# MinGW-w64 into build-windows/ (or $WINDOWS_BUILD_DIR), statically linked.
# Installs the cross-compiler and Wine when missing.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${WINDOWS_BUILD_DIR:-$here/build-windows}"
missing=()
for p in g++-mingw-w64-x86-64-posix wine64 cmake make; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root=(); [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
cmake -S "$here" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DLOOMWRIGHT_CORE_ONLY=ON \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j"$(nproc)" >/dev/null
# The template beside the program, as in the build folder on Linux.
mkdir -p "$out/Temp"
cp "$here/Temp/config.txt" "$out/Temp/config.txt"
echo "built: $out/loomwright-kits.exe"
