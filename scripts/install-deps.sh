#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the editor need, when
# any of them is missing; with package names, those packages instead (the
# Windows and packaging scripts name theirs). Runs apt-get as root, or
# through sudo.
set -euo pipefail

packages=("$@")
[ $# -gt 0 ] || packages=(
  cmake make g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  clang libclang-rt-14-dev   # the reader's fuzz target
  util-linux                 # setpriv, for the permission tests under root
  xvfb xauth                 # screenshots of the real window
  fonts-liberation           # Liberation Sans: metric-compatible with Arial
  fonts-wqy-microhei python3-fonttools  # the menu captions' glyphs, cut into a font of their own
  fonts-dejavu-core          # the Windows tests draw with it under Wine
  man-db mandoc              # the install test reads the man pages through man -l, and lints them
  desktop-file-utils appstream  # checks of the installed desktop entry and metadata
  dpkg-dev                   # dpkg-shlibdeps for the Debian package
  patch                      # the tool's diffs are tested with it
  jq                         # the tool's JSON is read back through it
  libreoffice-calc-nogui     # an export's round trip through Calc, headless
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq >&2
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
