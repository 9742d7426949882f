# The Windows release: the zip and the installer, under Wine. Sourced
# after lib.sh and tool.sh (whose fixtures it uses).
mapfile -t release < <(WINDOWS_BUILD_DIR="$winbuild" WINDOWS_PACKAGE_DIR="$work/release" "$here/scripts/package-windows.sh")
zip_file="${release[0]}" msi_file="${release[1]}"
# The zip: unpacked anywhere, both programs run, the editor keeps
# setting.ini beside itself (the portable layout).
mkdir -p "$work/unzipped" && (cd "$work/unzipped" && unzip -q "$zip_file")
portable="$(echo "$work"/unzipped/ardelle-loomwright-*-win64)"
ok=1
"$wine" "$portable/loomwright-kits.exe" --version 2>/dev/null | grep -q '^loomwright-kits [0-9]' || ok=0
paths="$("$wine" "$portable/ardelle-loomwright.exe" --paths 2>/dev/null | tr -d '\r')" || ok=0
grep -qi "^settings: .*ardelle-loomwright-[0-9.]*-win64.setting\.ini$" <<<"$paths" || { ok=0; echo "$paths"; }
windows_only "the zip: both programs run, setting.ini beside them" "$([ $ok = 1 ] && echo 1)"
# The installer, silently: the programs under Program Files find their
# data, settings go per user, and uninstalling leaves nothing behind.
pf="$("$wine" winepath -u 'C:\Program Files\Ardelle Loomwright' 2>/dev/null)"
ok=1
timeout 300 "$wine" msiexec /i "$("$wine" winepath -w "$msi_file" 2>/dev/null | tr -d '\r')" /qn >/dev/null 2>&1 || ok=0
"$wineserver_bin" -w
[ -x "$pf/bin/ardelle-loomwright.exe" ] && [ -f "$pf/share/ardelle-loomwright/config.txt" ] || ok=0
installed_tool='C:\Program Files\Ardelle Loomwright\bin\loomwright-kits.exe'
"$wine" "$installed_tool" --version 2>/dev/null | grep -q '^loomwright-kits [0-9]' || ok=0
(cd "$fixtures" && "$wine" "$installed_tool" set --dry-run collar=4 -- GDB/crlf 2>&1 | grep -q '^+collar = 4') || { ok=0; echo "the installed tool found no template"; }
paths="$("$wine" 'C:\Program Files\Ardelle Loomwright\bin\ardelle-loomwright.exe' --paths 2>/dev/null | tr -d '\r')" || ok=0
grep -qi '^settings: .*AppData.Roaming.*setting\.ini$' <<<"$paths" || { ok=0; echo "$paths"; }
lnk="$(find "$WINEPREFIX/drive_c" -name 'Ardelle Loomwright.lnk' 2>/dev/null | head -1)"
[ -n "$lnk" ] || { ok=0; echo "no Start-menu entry"; }
# The uninstall entry names where it went and where help is; the same
# version built again is the same product: installed over the first, it
# leaves one entry.
entries() { "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r'; }
grep -qi 'InstallLocation.*Program Files.Ardelle Loomwright' <<<"$(entries)" || { ok=0; echo "no InstallLocation"; }
grep -qi 'HelpLink.*http' <<<"$(entries)" || { ok=0; echo "no help link"; }
mapfile -t again < <(WINDOWS_BUILD_DIR="$winbuild" WINDOWS_PACKAGE_DIR="$work/release-again" "$here/scripts/package-windows.sh")
[ "$(msiinfo export "${again[1]}" Property | grep '^ProductCode')" = "$(msiinfo export "$msi_file" Property | grep '^ProductCode')" ] ||
  { ok=0; echo "a rebuild of the same version is another product"; }
timeout 300 "$wine" msiexec /i "$("$wine" winepath -w "${again[1]}" 2>/dev/null | tr -d '\r')" /qn >/dev/null 2>&1 || true
"$wineserver_bin" -w
[ "$(entries | grep -c 'DisplayName.*REG_SZ.*Ardelle Loomwright$')" = 1 ] || { ok=0; echo "uninstall entries:"; entries | grep -i 'DisplayName.*Ardelle'; }
# The version resource and the installer agree on the programs' version.
[ "$(msiinfo export "$msi_file" File | awk -F'\t' '$1 == "ToolExe" { print $5 }')" = "$(sed -n 's/^project([^ ]* VERSION \([0-9]*\)\.\([0-9]*\).*/\1.\2.0.0/p' "$here/CMakeLists.txt")" ] ||
  { ok=0; echo "no file version in the installer"; }
timeout 300 "$wine" msiexec /x "$("$wine" winepath -w "$msi_file" 2>/dev/null | tr -d '\r')" /qn >/dev/null 2>&1 || ok=0
"$wineserver_bin" -w
[ ! -e "$pf" ] || { ok=0; echo "left behind:"; find "$pf" | head; }
[ -z "$(find "$WINEPREFIX/drive_c" -name 'Ardelle Loomwright.lnk' 2>/dev/null)" ] || { ok=0; echo "the Start-menu entry is left"; }
! "$wine" reg query 'HKLM\Software\Ardelle Loomwright' >/dev/null 2>&1 || { ok=0; echo "the registry key is left"; }
windows_only "the installer: install, run, uninstall, nothing left" "$([ $ok = 1 ] && echo 1)"

# The installer opened by a double-click: its pages (welcome, the folder,
# progress, done) taken with the keyboard, as a user takes them. (The folder
# offered is what the silent install above takes.)
"$here/scripts/install-deps.sh" xdotool >/dev/null
ui_display=":$((300 + RANDOM % 100))"
Xvfb "$ui_display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
ui_xvfb=$!
sleep 1
page() {  # waits for the installer's window, then presses a key in it
  local seen=0
  for _ in $(seq 1 150); do DISPLAY="$ui_display" xdotool search --name 'Ardelle Loomwright Setup' >/dev/null 2>&1 && seen=1 && break; sleep 0.2; done
  sleep 2
  [ $seen = 1 ] && DISPLAY="$ui_display" xdotool key "$1"
}
msi_w="$("$wine" winepath -w "$msi_file" 2>/dev/null | tr -d '\r')"

# Wine's windows go to the display of the session's first program: the
# session so far (started with no display) ends first, and nothing else
# starts one before the installer. A folder of the user's typed on the
# folder page, then Return: every file goes there (none under Program
# Files), the Start-menu entry and the uninstall entry with them; a repair
# keeps it there, and the uninstall takes it all away.
ok=1
typed_w='C:\Games\Kit Tools'
typed="$("$wine" winepath -u "$typed_w" 2>/dev/null)"
"$wineserver_bin" -k 2>/dev/null || true
"$wineserver_bin" -w 2>/dev/null || true
(DISPLAY="$ui_display" timeout 300 "$wine" msiexec /i "$msi_w" >/dev/null 2>&1 &)
page Return || { ok=0; echo "no welcome page"; }       # Next
# The folder page (a title of its own), its field holding the folder
# offered: chosen whole, and typed over.
for _ in $(seq 1 150); do DISPLAY="$ui_display" xdotool search --name 'Setup: Folder' >/dev/null 2>&1 && break; sleep 0.2; done
sleep 2
DISPLAY="$ui_display" xdotool search --name 'Setup: Folder' >/dev/null 2>&1 || { ok=0; echo "no folder page"; }
DISPLAY="$ui_display" xdotool key End shift+Home
DISPLAY="$ui_display" xdotool type --delay 30 "$typed_w\\"
sleep 1
DISPLAY="$ui_display" xdotool key Return               # Install
sleep 15
page Return || ok=0                                    # Finish
"$wineserver_bin" -w
installed_in() {  # FOLDER (Unix) -> 0 when the programs, their data and the documents are there
  [ -x "$1/bin/ardelle-loomwright.exe" ] && [ -x "$1/bin/loomwright-kits.exe" ] && [ -f "$1/share/ardelle-loomwright/config.txt" ] &&
    [ -f "$1/LICENSE.txt" ] && [ -f "$1/README.txt" ]
}
installed_in "$typed" || { ok=0; echo "not installed into the folder typed:"; find "$typed" -maxdepth 2 2>/dev/null | head; }
[ ! -e "$pf" ] || { ok=0; echo "installed under Program Files too:"; find "$pf" -maxdepth 2 | head; }
"$wine" "$typed_w\\bin\\loomwright-kits.exe" --version 2>/dev/null | grep -q '^loomwright-kits [0-9]' || ok=0
(cd "$fixtures" && "$wine" "$typed_w\\bin\\loomwright-kits.exe" set --dry-run collar=4 -- GDB/crlf 2>&1 | grep -q '^+collar = 4') ||
  { ok=0; echo "the tool in the folder typed found no template"; }
lnk="$(find "$WINEPREFIX/drive_c" -name 'Ardelle Loomwright.lnk' 2>/dev/null | head -1)"
{ [ -n "$lnk" ] && strings "$lnk" | grep -qi 'Games.Kit Tools.bin.ardelle-loomwright.exe'; } || { ok=0; echo "the Start-menu entry does not lead there"; }
grep -qi 'InstallLocation.*Games.Kit Tools' <<<"$(entries)" || { ok=0; echo "the uninstall entry names another folder"; }
# A repair puts a file that went back where it was installed. (Wine's
# msiexec has no /f: the repair is asked for by its properties, as /fomus
# asks for it.)
rm -f "$typed/bin/loomwright-kits.exe"
timeout 300 "$wine" msiexec /i "$msi_w" REINSTALL=ALL REINSTALLMODE=omus /qn >/dev/null 2>&1 || { ok=0; echo "the repair failed"; }
"$wineserver_bin" -w
installed_in "$typed" && [ ! -e "$pf" ] || { ok=0; echo "the repair installed elsewhere"; }
timeout 300 "$wine" msiexec /x "$msi_w" /qn >/dev/null 2>&1 || ok=0
"$wineserver_bin" -w
[ -z "$(find "$typed" -type f 2>/dev/null)" ] && [ ! -e "$pf" ] || { ok=0; echo "left behind:"; find "$typed" "$pf" 2>/dev/null | head; }
[ -z "$(find "$WINEPREFIX/drive_c" -name 'Ardelle Loomwright.lnk' 2>/dev/null)" ] || { ok=0; echo "the Start-menu entry is left"; }
! "$wine" reg query 'HKLM\Software\Ardelle Loomwright' >/dev/null 2>&1 || { ok=0; echo "the registry key is left"; }
kill "$ui_xvfb" 2>/dev/null || true
windows_only "the installer's pages (welcome, folder, progress, done): a folder typed gets every file, the entry, a repair and a clean uninstall" "$([ $ok = 1 ] && echo 1)"
