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
"$here/scripts/install-deps.sh" zip wixl msitools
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
# One product code per version (derived from it), so a rebuild of the same
# version is that product again; the programs' file version as their
# version resource gives it.
product="$(python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.UUID("6c1f3a52-8d4e-4b7a-9a61-2f0c5e8b7d14"), "ardelle-loomwright " + sys.argv[1])).upper())' "$version")"
file_version="$(echo "$version" | awk -F. '{ printf "%d.%d.0.0", $1, $2 }')"
website="$(sed -n 's/^set(LOOMWRIGHT_WEBSITE "\([^"]*\)".*/\1/p' "$here/CMakeLists.txt")"
(cd "$msi" && wixl -a x64 -D Version="$version" -D ProductCode="$product" -D Website="$website" \
  -D Stage=. -o "$dest/$name.msi" installer.wxs)
# What wixl leaves out, put in its tables: the programs' file versions (so
# a repair or upgrade compares them), and the install location set at once
# after costing (type 51, immediate), before the product is registered.
(cd "$msi" && mkdir -p tables && cd tables &&
  msiinfo export "$dest/$name.msi" File >File.idt &&
  awk -F'\t' -v OFS='\t' -v v="$file_version" 'NR > 3 && ($1 == "EditorExe" || $1 == "ToolExe") { $5 = v } { print }' File.idt >File.new &&
  mv File.new File.idt &&
  msiinfo export "$dest/$name.msi" CustomAction >CustomAction.idt &&
  awk -F'\t' -v OFS='\t' 'NR > 3 && $1 == "SetInstallLocation" { $2 = 51 } { print }' CustomAction.idt >CustomAction.new &&
  mv CustomAction.new CustomAction.idt &&
  msiinfo export "$dest/$name.msi" InstallExecuteSequence >InstallExecuteSequence.idt &&
  awk -F'\t' -v OFS='\t' 'NR > 3 && $1 == "SetInstallLocation" { $3 = 1001 } { print }' InstallExecuteSequence.idt >Sequence.new &&
  mv Sequence.new InstallExecuteSequence.idt &&
  # A few pages when the installer is opened by a double-click (welcome, the
  # folder, progress, done); /qn stays silent. The dialogs' tables are in
  # packaging/windows/ui; here they join the sequence and the properties.
  cp "$here"/packaging/windows/ui/*.idt . &&
  msiinfo export "$dest/$name.msi" InstallUISequence >InstallUISequence.idt &&
  printf 'WelcomeDlg\tNOT Installed\t1230\r\nProgressDlg\t\t1280\r\nExitDlg\t\t-1\r\nUserExitDlg\t\t-2\r\nFatalErrorDlg\t\t-3\r\n' \
    >>InstallUISequence.idt &&
  msiinfo export "$dest/$name.msi" Property >Property.idt &&
  printf 'DefaultUIFont\tUIFont\r\n' >>Property.idt &&
  msibuild "$dest/$name.msi" -i File.idt CustomAction.idt InstallExecuteSequence.idt TextStyle.idt Dialog.idt Control.idt \
    ControlEvent.idt EventMapping.idt InstallUISequence.idt Property.idt)
rm -rf "$msi" "$stage"
echo "$dest/$name.zip"
echo "$dest/$name.msi"
