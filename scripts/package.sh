#!/usr/bin/env bash
# Builds the Debian package into build/ (or $BUILD_DIR) and checks it with
# lintian (installed when missing).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
# What the build needs, and dpkg-dev for the package's dependencies.
"$here/scripts/install-deps.sh" cmake make g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev \
  fonts-liberation fonts-wqy-microhei python3-fonttools dpkg-dev
# The package is built with Debian's hardening flags (fortify, stack
# protector, relro and bindnow), in a build folder of its own.
pkgbuild="$build/package-build"
export CFLAGS="$(dpkg-buildflags --get CFLAGS)" CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS)" \
       CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)" LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$here" -B "$pkgbuild" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
      -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" -DCMAKE_C_FLAGS="$CFLAGS $CPPFLAGS" \
      -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS -Wl,-z,now" >/dev/null
cmake --build "$pkgbuild" -j"$(nproc)" >/dev/null
(cd "$pkgbuild" && cpack -G DEB -B "$build")
deb="$(ls -t "$build"/ardelle-loomwright_*.deb | head -1)"
"$here/scripts/install-deps.sh" lintian
lintian --fail-on error "$deb"
echo "package: $deb"
