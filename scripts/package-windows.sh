#!/usr/bin/env bash
# Makes the Windows release from the cross build (scripts/build-windows.sh):
#   ardelle-loomwright-<version>-win64.zip        the portable layout
#   ardelle-loomwright-<version>-win64.msi        an installer (wixl)
# into $WINDOWS_PACKAGE_DIR (default build-windows/package). Prints the two
# paths. Installs zip and wixl when missing.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
winbuild="${WINDOWS_BUILD_DIR:-$here/build-windows}"
dest="${WINDOWS_PACKAGE_DIR:-$winbuild/package}"
"$here/scripts/install-deps.sh" zip wixl
[ -x "$winbuild/ardelle-loomwright.exe" ] || WINDOWS_BUILD_DIR="$winbuild" "$here/scripts/build-windows.sh" >/dev/null

version="$(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
name="ardelle-loomwright-$version-win64"
stage="$dest/$name"
rm -rf "$stage" "$dest/$name.zip" "$dest/$name.msi"
mkdir -p "$stage/Temp"
cp "$winbuild/ardelle-loomwright.exe" "$winbuild/loomwright-kits.exe" "$stage/"
for f in "$here"/Temp/*; do
  [ "$(basename "$f")" = CMakeLists.txt ] || cp "$f" "$stage/Temp/"
done
# Text files with CR LF, as Notepad shows them.
{
  cat "$here/LICENSE"
  printf '\nThe editor draws its Chinese menu captions with glyphs taken unchanged from\n'
  printf 'WenQuanYi Micro Hei (c) 2008-2009 The WenQuanYi Project Board of Trustees,\n'
  printf 'based on Droid Sans Fallback (c) 2006-2008 Google Corporation, and built\n'
  printf 'into it as the font "Loomwright Captions", under the Apache License 2.0:\n\n'
  cat /usr/share/common-licenses/Apache-2.0
} | sed 's/$/\r/' > "$stage/LICENSE.txt"
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' "$here/packaging/windows/README.txt.in" > "$stage/README.txt"
(cd "$dest" && rm -f "$name.zip" && zip -qrX "$name.zip" "$name")

# The installer takes the same files, each data file by name.
msi="$dest/msi"
rm -rf "$msi" && mkdir -p "$msi"
cp -r "$stage/." "$msi/"
cp "$winbuild/windows/ardelle-loomwright.ico" "$msi/"
{
  echo '<?xml version="1.0" encoding="utf-8"?>'
  echo '<Include>'
  echo '  <Component Id="Data" Guid="*" Win64="yes">'
  n=0
  for f in "$stage"/Temp/*; do
    n=$((n + 1))
    printf '    <File Id="Data%d" Name="%s" Source="$(var.Stage)/Temp/%s"%s/>\n' "$n" "$(basename "$f")" "$(basename "$f")" \
      "$([ $n = 1 ] && echo ' KeyPath="yes"')"
  done
  echo '  </Component>'
  echo '</Include>'
} > "$msi/data.wxi"
# wixl takes the files by paths relative to where it runs.
cp "$here/packaging/windows/installer.wxs" "$msi/"
(cd "$msi" && wixl -a x64 -D Version="$version" -D Stage=. -o "$dest/$name.msi" installer.wxs)
rm -rf "$msi" "$stage"
echo "$dest/$name.zip"
echo "$dest/$name.msi"
