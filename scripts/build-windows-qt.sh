#!/usr/bin/env bash
# Builds a static Qt for 64-bit Windows from Debian's own qt6-base source
# package (the version of the host's Qt tools, with Debian's CVE patches), with
# MinGW-w64, once, into a cache folder outside the checkout:
#   ${XDG_CACHE_HOME:-~/.cache}/ardelle-loomwright/qt-<version>-mingw-static-<hash>
# The hash covers the source version, the patches, the configure line, the
# toolchain file and the compilers' versions, so a change to any of them builds
# anew. Only the installed prefix is kept; the build tree is removed.
# Prints the prefix on its last line. The first build takes about 35 minutes
# on two cores; later runs reuse the cache at once.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/ardelle-loomwright"
toolchain="$here/cmake/mingw-w64.cmake"

version="$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)"   # 6.4.2+dfsg-10
upstream="${version%%+*}"                                         # 6.4.2

# Everything the editor does not use is left out: it shortens the build and
# keeps the programs small.
configure_options=(
  -release -static -static-runtime -optimize-size
  -xplatform win32-g++ -qt-host-path /usr
  -nomake examples -nomake tests
  -no-opengl -no-dbus -no-icu -no-glib -no-openssl -schannel
  -qt-zlib -qt-libpng -qt-pcre -qt-harfbuzz -qt-freetype -qt-doubleconversion
  -no-feature-sql -no-feature-printsupport -no-feature-xml -no-feature-vulkan
  -no-feature-jpeg -no-feature-gif -no-feature-direct2d -no-feature-directwrite3
  -no-feature-tabletevent -no-feature-sqlmodel -no-feature-testlib_selfcover
  -no-feature-zstd -no-feature-brotli
)
# The toolchain file comes in by its content (a copy in the cache), so that
# every checkout, wherever it lies, finds the same Qt.
cmake_options=(
  -G Ninja
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
)

work="$cache/source-$version"
mkdir -p "$work"
if [ ! -f "$work/qt6-base_$version.dsc" ]; then
  # A private apt configuration reaches Debian's source packages without
  # touching the machine's own sources.
  apt_dir="$work/apt"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts" "$apt_dir/cache/archives/partial"
  cat > "$apt_dir/parts/source.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt_options=(-o Dir::Etc::SourceParts="$apt_dir/parts" -o Dir::Etc::SourceList=/dev/null
               -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
               -o APT::Sandbox::User=root)
  echo "Fetching Debian's qt6-base $version source…" >&2
  apt-get "${apt_options[@]}" update -qq >&2
  (cd "$work" && apt-get "${apt_options[@]}" source --download-only "qt6-base=$version" >&2)
fi
# The Debian patches that mend security faults, in the order of the series.
mapfile -t cve_patches < <(cd "$work" && rm -rf probe && mkdir probe &&
  tar -xJf "qt6-base_$version.debian.tar.xz" -C probe debian/patches &&
  grep -E '^cve-' probe/debian/patches/series || true)

key="$( { echo "$version"; for p in "${cve_patches[@]}"; do sha256sum < "$work/probe/debian/patches/$p"; done
          echo "${configure_options[*]}"; echo "${cmake_options[*]}"; cat "$toolchain"
          x86_64-w64-mingw32-g++-posix --version | head -1; x86_64-w64-mingw32-gcc-posix --version | head -1
          x86_64-w64-mingw32-ld --version | head -1; } | sha256sum | cut -c1-12)"
prefix="$cache/qt-$upstream-mingw-static-$key"
cached_toolchain="$cache/mingw-w64-$key.cmake"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

started=$SECONDS
build="$cache/build-$key"
rm -rf "$build" "$prefix"
mkdir -p "$build"
cp "$toolchain" "$cached_toolchain"
echo "Building a static Qt $upstream for Windows into $prefix (the first time only, about 35 minutes on two cores)…" >&2
# apt checked the files against the signed index it fetched them by.
dpkg-source --skip-patches -x "$work/qt6-base_$version.dsc" "$build/src" >"$build/source.log" 2>&1 ||
  { cat "$build/source.log" >&2; exit 1; }
for p in "${cve_patches[@]}"; do
  patch -d "$build/src" -p1 -s < "$build/src/debian/patches/$p"
done
(cd "$build" && mkdir -p out && cd out &&
  "$build/src/configure" -prefix "$prefix" "${configure_options[@]}" -- "${cmake_options[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$cached_toolchain" > "$build/configure.log" 2>&1) ||
  { tail -40 "$build/configure.log" >&2; exit 1; }
cmake --build "$build/out" --parallel "$(nproc)" > "$build/build.log" 2>&1 || { tail -60 "$build/build.log" >&2; exit 1; }
cmake --install "$build/out" > "$build/install.log" 2>&1 || { tail -40 "$build/install.log" >&2; exit 1; }
touch "$prefix/.complete"
rm -rf "$build"
echo "Static Qt for Windows built in $(( (SECONDS - started) / 60 )) min $(( (SECONDS - started) % 60 )) s" >&2
echo "$prefix"
