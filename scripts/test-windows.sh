#!/usr/bin/env bash
# Runs the Windows build of loomwright-kits under Wine on the sample GDB and
# on a table of test folders, and compares what it prints (and, for set, the
# files it writes) with the Linux build's, byte for byte. Any difference
# fails the run. Cross-builds first (scripts/build-windows.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
winbuild="${WINDOWS_BUILD_DIR:-$here/build-windows}"
[ -x "$build/loomwright-kits" ] || BUILD_DIR="$build" "$here/scripts/build.sh" >/dev/null
WINDOWS_BUILD_DIR="$winbuild" "$here/scripts/build-windows.sh" >/dev/null
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64 || command -v wine)"

work="$(mktemp -d)"
export WINEPREFIX="${WINEPREFIX:-$work/wineprefix}" WINEDEBUG=-all LANG=C.UTF-8 LC_ALL=C.UTF-8
# The Wine server still writes into its prefix for a moment after the last
# program ends: wait for it before the folder goes. A clean-up that fails
# never turns the run's result.
wineserver_bin="$(command -v wineserver || echo /usr/lib/wine/wineserver64)"
cleanup() {
  "$wineserver_bin" -w >/dev/null 2>&1 || true
  chmod -R u+rwX "$work" >/dev/null 2>&1 || true
  rm -rf "$work" >/dev/null 2>&1 || true
}
trap cleanup EXIT
export XDG_DATA_HOME="$work/data"  # the versions set keeps stay in the run's folder
# Both programs copied into the run's folder with their Temp, so that the
# rows run as another user can reach them wherever the checkout lies.
linux_tool="$work/lin/loomwright-kits"
mkdir -p "$work/lin/Temp"
cp "$build/loomwright-kits" "$work/lin/"
cp "$here/Temp/config.txt" "$work/lin/Temp/"
windows_tool="$work/win/loomwright-kits.exe"
mkdir -p "$work/win/Temp"
cp "$winbuild/loomwright-kits.exe" "$work/win/"
cp "$here/Temp/config.txt" "$work/win/Temp/"
"$wine" "$windows_tool" --version >/dev/null 2>&1 || true  # creates the Wine prefix once

# The test folders.
fixtures="$work/fixtures"
mkdir -p "$fixtures"
cp -r "$here/sample/GDB" "$fixtures/sample"
g="$fixtures/GDB"
mk() { mkdir -p "$g/$1"; printf "$2" > "$g/$1/config.txt"; }
mk crlf 'shirt.model = 12\r\ncollar = 7\r\nname.y = 3\r\nshirt.color1 = C01C28\r\n'
mk lf 'shirt.model = 200\ncollar = 1\nname.y = 9\nteam.color2 = 00ff00\n'
mk carry 'name.size = 4\r\n'
mk out-of-range 'collar = 99\r\nshort.number.x = 16\r\nshirt.model = 256\r\ntight = 2\r\nname.enable = 7\r\n'
mk eight-bit 'shirt.color1 = \xe9\xe8AB\r\nname.style = 3\r\n# caf\xe9\r\n'
mk "Atl$(printf '\xc3\xa9')tico" 'collar = 5\r\nicon.type = 2\r\n'
mk odd 'tightness = 3\r\ntight = 1\r\n# collar = 4\r\ncollar = 6\r\n"name.y = 2"\r\nname.x = 4, 5\r\n'
mk unreadable 'collar = 8\r\n'
chmod 000 "$g/unreadable/config.txt"
mk read-only 'collar = 9\r\n'
chmod 444 "$g/read-only/config.txt"
# Names Windows reserves for devices, and names ending in a dot or a space:
# plain kit folders to every command, as on Linux.
for name in CON NUL AUX COM1 LPT1.txt "dot." "space "; do mk "reserved/$name" 'collar = 2\r\nname.y = 4\r\n'; done
# A kit whose path is longer than 260 characters.
long="long/$(printf 'a%.0s' $(seq 1 100))/$(printf 'b%.0s' $(seq 1 100))/$(printf 'c%.0s' $(seq 1 60))"
mk "$long" 'collar = 3\r\n'
mkdir -p "$g/picture-only" && printf 'x' > "$g/picture-only/kit.png"
mkdir -p "$g/notes" && printf 'x' > "$g/notes/readme.txt"
printf '\xef\xbb\xbfpath,collar,team.color1\nlf,44,\ncrlf,,c0ffee\nout-of-range,,\n' > "$fixtures/edited.csv"

failures=0
# Runs one command in both builds, in copies of the fixtures, and compares.
# As root every file can be read: rows about unreadable files run both
# builds as an unprivileged user (nobody), with a Wine prefix of its own.
as_nobody=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  chmod 755 "$work"
  mkdir -p "$work/nobody-home"
  chown 65534:65534 "$work/nobody-home"
  as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work/nobody-home"
             WINEPREFIX="$work/nobody-home/wineprefix" XDG_DATA_HOME="$work/nobody-home/data")
  chmod -R a+rX "$work/win" "$work/lin"
  "${as_nobody[@]}" "$wine" "$windows_tool" --version >/dev/null 2>&1 || true
fi
# Options before the row's name: --as-nobody; --prepare-linux CMD and
# --prepare-windows CMD, run in each copy before the command (for what only
# one system has, such as attributes); --output-only, when the copies may
# differ afterwards because of what the preparations did.
compare() {
  local runner=() prepare_l=: prepare_w=: output_only=0
  while [[ "$1" == --* ]]; do
    case "$1" in
      --as-nobody) runner=("${as_nobody[@]}"); shift ;;
      --prepare-linux) prepare_l="$2"; shift 2 ;;
      --prepare-windows) prepare_w="$2"; shift 2 ;;
      --output-only) output_only=1; shift ;;
    esac
  done
  local name="$1"; shift
  rm -rf "$work/l" "$work/w"
  cp -a "$fixtures" "$work/l"
  cp -a "$fixtures" "$work/w"
  (cd "$work/l" && eval "$prepare_l")
  (cd "$work/w" && eval "$prepare_w")
  [ ${#runner[@]} -gt 0 ] && chmod -R a+rwX "$work/l" "$work/w" && chmod 000 "$work/l/GDB/unreadable/config.txt" "$work/w/GDB/unreadable/config.txt"
  local ls=0 ws=0
  (cd "$work/l" && "${runner[@]}" "$linux_tool" "$@" >"$work/l.out" 2>"$work/l.err") || ls=$?
  (cd "$work/w" && "${runner[@]}" "$wine" "$windows_tool" "$@" >"$work/w.out" 2>"$work/w.err") || ws=$?
  local ok=1
  [ "$ls" = "$ws" ] || { echo "  exit status: linux $ls, windows $ws"; ok=0; }
  cmp -s "$work/l.out" "$work/w.out" || { echo "  standard output differs:"; diff "$work/l.out" "$work/w.out" | head -10 || true; ok=0; }
  # The files left behind, byte for byte (set writes them).
  [ $output_only = 1 ] || diff -r "$work/l" "$work/w" >/dev/null 2>&1 || { echo "  the folders differ afterwards:"; diff -r "$work/l" "$work/w" | head -10 || true; ok=0; }
  if [ $ok = 1 ]; then echo "same: $name"; else echo "DIFFERENT: $name"; failures=$((failures + 1)); fi
}

compare "check sample" check sample
compare "check GDB" check GDB
compare "show" show GDB/crlf GDB/lf GDB/carry GDB/out-of-range GDB/eight-bit GDB/odd GDB/picture-only GDB/notes
compare "show non-ASCII folder" show "GDB/Atl$(printf '\xc3\xa9')tico"
if [ ${#as_nobody[@]} -gt 0 ] || [ "$(id -u)" != 0 ]; then
  compare --as-nobody "show unreadable" show GDB/crlf GDB/unreadable
  # And the file really was unreadable to the tool.
  grep -q "unreadable/config.txt: cannot be read: Permission denied" "$work/l.err" || { echo "DIFFERENT: unreadable row read its file"; failures=$((failures + 1)); }
else
  echo "windows: the unreadable row needs setpriv when run as root" >&2; exit 1
fi
compare "export csv" export GDB sample
compare "export json" export --format json GDB sample
compare "set" set collar=12 team.color1=a0b1c2 name.enable=0 -- GDB/crlf GDB/lf GDB/carry GDB/eight-bit GDB/picture-only "GDB/Atl$(printf '\xc3\xa9')tico"
compare "set refusals" set collar=3 -- GDB/notes GDB/missing GDB/read-only GDB/odd
compare "set dry run" set --dry-run collar=5 -- GDB/crlf GDB/lf
compare "set bad value" set collar=99 -- GDB/crlf
compare "keys" keys
compare "import" import --into GDB edited.csv
compare "import dry run" import --dry-run --into GDB edited.csv

reserved=(GDB/reserved/CON GDB/reserved/NUL GDB/reserved/AUX GDB/reserved/COM1 GDB/reserved/LPT1.txt "GDB/reserved/dot." "GDB/reserved/space ")
compare "check reserved names" check GDB/reserved
compare "show reserved names" show "${reserved[@]}"
compare "set reserved names" set collar=11 -- "${reserved[@]}"
compare "undo reserved name" undo GDB/reserved/CON
compare "show long path" show "GDB/$long"
compare "set long path" set name.y=5 -- "GDB/$long"

# A config.txt marked hidden or system is not listed, so its folder is no
# kit folder: the same as a Linux folder whose file is hidden by its name.
hide_linux='for k in crlf lf; do mv GDB/$k/config.txt GDB/$k/.config.txt; done'
hide_windows='"$wine" cmd /c "attrib +h GDB\\crlf\\config.txt" && "$wine" cmd /c "attrib +s GDB\\lf\\config.txt"'
for command in "check GDB/crlf GDB/lf" "show GDB/crlf GDB/lf" "set collar=4 -- GDB/crlf GDB/lf"; do
  # shellcheck disable=SC2086
  compare --prepare-linux "$hide_linux" --prepare-windows "$hide_windows" --output-only "hidden or system config.txt: $command" $command
done

# Windows only: what a Windows user meets and Linux has no counterpart for.
windows_only() {
  local name="$1" ok="$2"
  if [ "$ok" = 1 ]; then echo "right: $name"; else echo "WRONG: $name"; failures=$((failures + 1)); fi
}
runw() { (cd "$work/w" && "$wine" "$windows_tool" "$@" >"$work/w.out" 2>"$work/w.err"); }
rm -rf "$work/w" && cp -a "$fixtures" "$work/w"
# The history follows the folder's real spelling, not the case typed.
mkdir -p "$work/w/Spelling/Kit1" && printf 'collar = 1\r\n' >"$work/w/Spelling/Kit1/config.txt"
st=0; runw set collar=4 -- 'spelling\kit1' || st=$?
runw set collar=5 -- 'SPELLING/KIT1' || st=$?
runw history 'Spelling\Kit1' || true
kept="$(grep -c '^version ' "$work/w.out" || true)"
runw history --all || true
windows_only "history keyed by the real spelling" "$([ $st = 0 ] && [ "$kept" = 2 ] &&
  [ "$(grep -ci 'spelling.kit1$' "$work/w.out")" = 1 ] && grep -q 'Spelling\\Kit1$' "$work/w.out" && echo 1)"
# A file another program holds open without sharing: said so, kept as it was.
x86_64-w64-mingw32-gcc -municode -O2 -o "$work/hold_open.exe" "$here/tests/windows/hold_open.c"
before="$(md5sum <"$work/w/GDB/lf/config.txt")"
(cd "$work/w" && exec "$wine" "$work/hold_open.exe" 'GDB\lf\config.txt' 20 >"$work/held" 2>&1) &
holder=$!
for _ in $(seq 1 200); do grep -q held "$work/held" 2>/dev/null && break; sleep 0.1; done
st=0; runw set collar=4 -- GDB/lf || st=$?
kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true
windows_only "a file in use by another program" "$([ $st != 0 ] && grep -q 'in use by another program' "$work/w.err" && [ "$before" = "$(md5sum <"$work/w/GDB/lf/config.txt")" ] && echo 1)"
grep -q 'in use by another program' "$work/w.err" || cat "$work/w.err"
# The kit lock leaves no file behind: none in the temporary folder after
# every command above and a set on 300 kits.
for i in $(seq 1 300); do mkdir -p "$work/w/many/k$i"; printf 'collar = 1\r\n' >"$work/w/many/k$i/config.txt"; done
st=0; (cd "$work/w" && "$wine" "$windows_tool" set --quiet collar=2 -- many/*) >/dev/null 2>&1 || st=$?
temp="$("$wine" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')"
temp_unix="$("$wine" winepath -u "$temp" 2>/dev/null)"
left="$(find "$temp_unix" -maxdepth 1 -name '*.lock' 2>/dev/null | wc -l)"
windows_only "no lock files left in %TEMP% ($left)" "$([ $st = 0 ] && [ -d "$temp_unix" ] && [ "$left" = 0 ] && echo 1)"
# The progress line on a console (a terminal through Wine's console) is drawn
# without escapes the console would show as text.
script -qfc "cd '$work/w' && '$wine' '$windows_tool' check many >/dev/null" "$work/console" >/dev/null 2>&1 || true
shown="$(sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\x1b\][^\x07]*\x07//g' "$work/console")"
windows_only "progress line on a console" "$(grep -q 'check:.*kits' <<<"$shown" && ! grep -q $'\x1b' <<<"$shown" && ! grep -q '\[K' <<<"$shown" && echo 1)"
# Help texts name the Windows places.
runw history --help || true
windows_only "help names %LOCALAPPDATA%" "$(grep -q '%LOCALAPPDATA%' "$work/w.out" && ! grep -q 'XDG' "$work/w.out" && echo 1)"

# Paths written with backslashes on Windows: the same output, printed with
# the backslashes the user gave (and a drive letter kept).
(cd "$fixtures" && "$linux_tool" check GDB/odd GDB/crlf >"$work/l.out" 2>/dev/null) || true
(cd "$fixtures" && "$wine" "$windows_tool" check 'GDB\odd' 'GDB\crlf' >"$work/w.out" 2>/dev/null) || true
if [ "$(tr '\\' / <"$work/w.out")" = "$(cat "$work/l.out")" ] && grep -q 'GDB\\odd\\config.txt:' "$work/w.out"; then
  echo "same: check with backslashes (but for the separators)"
else
  echo "DIFFERENT: check with backslashes"; diff "$work/l.out" "$work/w.out" | head -5 || true
  failures=$((failures + 1))
fi
drive="$(cd "$fixtures" && "$wine" "$windows_tool" check "Z:$(echo "$fixtures/GDB/crlf" | tr / '\\')" 2>/dev/null | head -1)" || true
if [[ "$drive" == Z:* ]]; then echo "same: drive letter kept"; else echo "DIFFERENT: drive letter: $drive"; failures=$((failures + 1)); fi

chmod 644 "$fixtures/GDB/unreadable/config.txt" 2>/dev/null || true

# ---- The editor and the Qt Test programs under Wine ----
# Wine passes no variable beginning with QT_ on: WINEQT_X arrives as QT_X.
# Offscreen, Qt draws with the fonts of QT_QPA_FONTDIR only.
fonts="$work/fonts"
mkdir -p "$fonts"
cp /usr/share/fonts/truetype/liberation/LiberationSans-*.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$fonts/"
export WINEQT_QPA_FONTDIR="$("$wine" winepath -w "$fonts" 2>/dev/null)" WINEQT_FORCE_STDERR_LOGGING=1
# Under Wine a Qt program now and then never ends after its last line: its
# main thread waits in the system for ever, every thread of its own gone.
# A program is given 30 s to end after it said its last word ($2, a file
# or a pattern of its log); then it is stopped, and that is reported.
finish_within() {  # PID LOG PATTERN -> exit status; 124 when stopped at the end
  local pid="$1" log="$2" pattern="$3" waited=0
  while kill -0 "$pid" 2>/dev/null; do
    if grep -aq "$pattern" "$log" 2>/dev/null; then
      waited=$((waited + 1))
      if [ $waited -gt 300 ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; return 124; fi
    fi
    sleep 0.1
  done
  wait "$pid"
}
qt_failures=0
for t in test_reader test_writer test_edit test_history test_runs test_cli test_transaction test_window test_editing test_group test_help; do
  st=0
  (cd "$winbuild/tests" && WINEQT_QPA_PLATFORM=offscreen exec timeout 900 "$wine" "$winbuild/tests/$t.exe" >"$work/$t.log" 2>&1) &
  finish_within $! "$work/$t.log" '^Totals:' || st=$?
  totals="$(grep -a '^Totals:' "$work/$t.log" | tail -1 | tr -d '\r')"
  if [ "$st" = 124 ] && [[ "$totals" == *" 0 failed,"* ]] && grep -aq '^\*\*\*\*\*\*\*\*\* Finished testing' "$work/$t.log"; then
    echo "passed under Wine: $t ($totals; stopped 30 s after its last line, as it did not end)"
  elif [ "$st" = 0 ] && [ -n "$totals" ]; then
    echo "passed under Wine: $t ($totals)"
  else
    echo "FAILED under Wine: $t (exit status $st; ${totals:-no totals})"
    grep -a -E '^(FAIL!|   Loc:)' "$work/$t.log" | head -20 || true
    qt_failures=$((qt_failures + 1))
  fi
done
echo "skipped under Wine (each with its reason):"
grep -a -h '^SKIP' "$work"/test_*.log | tr -d '\r' | sed 's/^SKIP   : /  /' | sort -u || true

# The editor on Wine's own windows platform under Xvfb: the same kit
# selected through the tree as on Linux, the same rows, values and places.
display=":$((150 + RANDOM % 100))"
Xvfb "$display" -screen 0 760x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; cleanup' EXIT
sleep 1
smoke="$work/smoke"
mkdir -p "$smoke/lin" "$smoke/win"
cp -r "$build/Temp" "$smoke/lin/Temp"
cp -r "$winbuild/Temp" "$smoke/win/Temp"
printf "'%s/'\r\n" "$here/sample/GDB" >"$smoke/lin/setting.ini"
printf "'%s/'\r\n" "$("$wine" winepath -w "$here/sample/GDB" 2>/dev/null | tr -d '\r')" >"$smoke/win/setting.ini"
kit="$here/sample/GDB/uni/Riverside FC/p1"
DISPLAY="$display" QT_QPA_PLATFORM=xcb timeout 120 "$build/tests/editor_screenshot" "$smoke/lin" "$kit" "$smoke/linux.png" "$smoke/linux.txt" \
  >/dev/null 2>&1 || true
# Wine's GDI font engine draws no text in line edits: the FreeType engine
# shows what the window holds. Wine's desktop takes the display of the
# session's first program: the session started so far (with no display)
# ends first.
program_w="$("$wine" winepath -w "$smoke/win" 2>/dev/null | tr -d '\r')"
kit_w="$("$wine" winepath -w "$kit" 2>/dev/null | tr -d '\r')"
"$wineserver_bin" -k 2>/dev/null || true
"$wineserver_bin" -w 2>/dev/null || true
DISPLAY="$display" WINEQT_QPA_PLATFORM=windows:fontengine=freetype timeout 300 "$wine" "$winbuild/tests/editor_screenshot.exe" \
  "$program_w" "$kit_w" "$smoke/windows.png" "$smoke/windows.txt" >"$smoke/windows.log" 2>&1 &
finish_within $! "$smoke/windows.txt" '.' || true
# Each named widget: the same value, and its place and size within 1 px.
if [ -s "$smoke/linux.txt" ] && [ -s "$smoke/windows.txt" ] &&
   awk 'NR == FNR { line[$1] = $0; next }
        { split(line[$1], l, " "); if (!($1 in line)) { print "only on Windows: " $1; bad = 1; next }
          for (i = 2; i <= 5; i++) if ((l[i] - $i) > 1 || ($i - l[i]) > 1) { print "place differs: " $0 " | " line[$1]; bad = 1 }
          lv = line[$1]; sub(/^([^ ]+ ){5}/, "", lv); wv = $0; sub(/^([^ ]+ ){5}/, "", wv)
          if (lv != wv) { print "value differs: " $0 " | " line[$1]; bad = 1 }
          seen[$1] = 1 }
        END { for (n in line) if (!(n in seen)) { print "only on Linux: " n; bad = 1 } exit bad }' \
       "$smoke/linux.txt" "$smoke/windows.txt"; then
  echo "same: the editor window on Windows ($(wc -l <"$smoke/windows.txt") widgets, places within 1 px)"
else
  echo "DIFFERENT: the editor window on Windows"
  failures=$((failures + 1))
fi
mkdir -p "$winbuild/smoke" && cp "$smoke"/*.png "$winbuild/smoke/" 2>/dev/null || true

# ---- The release: the zip and the installer ----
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
timeout 300 "$wine" msiexec /x "$("$wine" winepath -w "$msi_file" 2>/dev/null | tr -d '\r')" /qn >/dev/null 2>&1 || ok=0
"$wineserver_bin" -w
[ ! -e "$pf" ] || { ok=0; echo "left behind:"; find "$pf" | head; }
[ -z "$(find "$WINEPREFIX/drive_c" -name 'Ardelle Loomwright.lnk' 2>/dev/null)" ] || { ok=0; echo "the Start-menu entry is left"; }
! "$wine" reg query 'HKLM\Software\Ardelle Loomwright' >/dev/null 2>&1 || { ok=0; echo "the registry key is left"; }
windows_only "the installer: install, run, uninstall, nothing left" "$([ $ok = 1 ] && echo 1)"

if [ "$failures" -gt 0 ] || [ "$qt_failures" -gt 0 ]; then
  echo "windows: $failures of the comparisons differ, $qt_failures test programs failed under Wine" >&2
  exit 1
fi
echo "windows: the Windows build under Wine prints and writes what the Linux build does, and passes its tests"
