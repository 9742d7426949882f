# The comparison table: loomwright-kits on Windows (under Wine) and on Linux
# run on the same fixtures, their output and the files they leave compared
# byte for byte; then what only Windows has. Sourced after lib.sh.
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

# A config.txt marked hidden (or system) is not listed, so it is not the
# kit's file: every command says so, exits 2, and leaves the file and its
# mark as they were. crlf has a picture beside its hidden file; lf has only
# its file, marked system.
rm -rf "$work/w" && cp -a "$fixtures" "$work/w"
printf 'x' >"$work/w/GDB/crlf/kit.png"
(cd "$work/w" && "$wine" cmd /c "attrib +h GDB\\crlf\\config.txt" && "$wine" cmd /c "attrib +s GDB\\lf\\config.txt") >/dev/null 2>&1
printf 'path,collar\r\ncrlf,4\r\n' >"$work/w/hidden.csv"
kept="$(md5sum <"$work/w/GDB/crlf/config.txt")$(md5sum <"$work/w/GDB/lf/config.txt")"
for command in "show GDB/crlf" "check GDB/crlf" "set collar=4 -- GDB/crlf" "set --create collar=4 -- GDB/crlf" \
               "set collar=4 -- GDB/lf" "import --create --into GDB hidden.csv"; do
  st=0
  # shellcheck disable=SC2086
  runw $command || st=$?
  windows_only "hidden or system config.txt: $command" "$([ $st = 2 ] && grep -q 'config.txt: cannot be read: it is marked hidden or system' "$work/w.err" &&
    [ "$kept" = "$(md5sum <"$work/w/GDB/crlf/config.txt")$(md5sum <"$work/w/GDB/lf/config.txt")" ] && echo 1)"
done
marks="$(cd "$work/w" && "$wine" cmd /c "attrib GDB\\crlf\\config.txt" 2>/dev/null | tr -d '\r')"
windows_only "the hidden mark kept" "$(grep -q '^ *[A ]*H' <<<"$marks" && echo 1)"

# How cmd hands arguments over: a quoted folder ending in a backslash (as
# completion writes it) is the folder, and an unquoted wildcard is expanded
# (a quoted one is not).
printf '@echo off\r\n"%s" show "GDB\\crlf\\"\r\n' "$(winepath_of "$windows_tool")" >"$work/w/quoted.bat"
(cd "$work/w" && "$wine" cmd /c attrib -h GDB\\crlf\\config.txt >/dev/null 2>&1 && "$wine" cmd /c quoted.bat >"$work/w.out" 2>"$work/w.err") || true
windows_only "a quoted folder ending in a backslash" "$(grep -q '^collar = 7' "$work/w.out" && echo 1)"
# Two of them, and one before a term: each is its folder.
printf '@echo off\r\n"%s" show "GDB\\crlf\\" "GDB\\carry\\"\r\n"%s" find "GDB\\" crl\r\n' "$(winepath_of "$windows_tool")" \
  "$(winepath_of "$windows_tool")" >"$work/w/quoted.bat"
(cd "$work/w" && "$wine" cmd /c quoted.bat >"$work/w.out" 2>"$work/w.err") || true
windows_only "quoted folders ending in a backslash, not last" "$(grep -q '^collar = 7' "$work/w.out" && grep -q '^name.size = 4' "$work/w.out" &&
  grep -q 'crlf' "$work/w.out" && ! grep -q 'No such file' "$work/w.err" && echo 1)"
printf '@echo off\r\n"%s" show GDB\\c*f\r\n"%s" show "GDB\\c*f"\r\n' "$(winepath_of "$windows_tool")" "$(winepath_of "$windows_tool")" >"$work/w/glob.bat"
(cd "$work/w" && "$wine" cmd /c glob.bat >"$work/w.out" 2>"$work/w.err") || true
windows_only "wildcards expanded unless quoted" "$([ "$(grep -c '^collar = ' "$work/w.out")" = 1 ] && grep -q 'GDB.c\*f: No such file' "$work/w.err" && echo 1)"
# One folder named in two spellings in an import: it comes twice, said at once.
printf 'path,collar\r\ncrlf,4\r\nCRLF\\,5\r\n' >"$work/w/twice.csv"
st=0; runw import --into GDB twice.csv || st=$?
windows_only "one folder in two spellings comes twice" "$([ $st = 2 ] && grep -q "'CRLF\\\\' comes twice (first on line 2)" "$work/w.err" && echo 1)"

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
# Whatever it shares, the file is "in use", kept as it was, and nothing is
# left beside it.
for sharing in none r rw d rd rwd; do
  before="$(md5sum <"$work/w/GDB/lf/config.txt")"
  rm -f "$work/held"
  (cd "$work/w" && exec "$wine" "$work/hold_open.exe" 'GDB\lf\config.txt' 20 "$sharing" >"$work/held" 2>&1) &
  holder=$!
  for _ in $(seq 1 200); do grep -q held "$work/held" 2>/dev/null && break; sleep 0.1; done
  st=0; runw set collar=4 -- GDB/lf || st=$?
  kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true
  windows_only "a file in use by another program (sharing: $sharing)" "$([ $st = 2 ] && grep -q 'in use by another program' "$work/w.err" &&
    [ "$before" = "$(md5sum <"$work/w/GDB/lf/config.txt")" ] && [ "$(ls "$work/w/GDB/lf")" = config.txt ] && echo 1)"
  grep -q 'in use by another program' "$work/w.err" || { cat "$work/w.err"; ls "$work/w/GDB/lf"; }
done
# An import killed (kill -9) while it writes: every kit has its config.txt
# at every instant, and the next command puts the write back whole (or,
# killed after its commit, it stands whole), says nothing of another
# program, and leaves nothing beside the files.
rm -rf "$work/k" && mkdir -p "$work/k/GDB"
printf 'path,collar\r\n' >"$work/k/all.csv"
for i in $(seq 1 400); do
  mkdir -p "$work/k/GDB/t$i" && printf 'collar = 1\r\nname.y = 3\r\n' >"$work/k/GDB/t$i/config.txt"
  printf 't%s,7\r\n' "$i" >>"$work/k/all.csv"
done
for round in 1 2 3; do
  (cd "$work/k" && exec "$wine" "$windows_tool" import --quiet --into GDB all.csv >/dev/null 2>&1) &
  importer=$!
  for _ in $(seq 1 1500); do
    [ "$(grep -l '^collar = 7' "$work"/k/GDB/t*/config.txt 2>/dev/null | wc -l)" -ge $((round * 15)) ] && break
    kill -0 "$importer" 2>/dev/null || break
    sleep 0.02
  done
  at_kill="$(grep -l '^collar = 7' "$work"/k/GDB/t*/config.txt 2>/dev/null | wc -l || true)"
  kill -9 "$importer" 2>/dev/null || true
  wait "$importer" 2>/dev/null || true
  missing=0
  for i in $(seq 1 400); do [ -f "$work/k/GDB/t$i/config.txt" ] || missing=$((missing + 1)); done
  st=0; (cd "$work/k" && "$wine" "$windows_tool" history --all >"$work/k.out" 2>"$work/k.err") || st=$?
  changed="$(grep -l '^collar = 7' "$work"/k/GDB/t*/config.txt 2>/dev/null | wc -l || true)"
  strays="$(find "$work/k/GDB" -type f ! -name config.txt | wc -l)"
  windows_only "an import killed while it writes, round $round (killed at $at_kill kits written: then $missing without config.txt, $changed of 400 written, $strays left beside)" \
    "$([ $st = 0 ] && [ "$missing" = 0 ] && { [ "$changed" = 0 ] || [ "$changed" = 400 ]; } && [ "$strays" = 0 ] &&
       ! grep -q 'another program' "$work/k.err" && echo 1)"
  if grep -q 'another program' "$work/k.err"; then cat "$work/k.err"; fi
  for i in $(seq 1 400); do printf 'collar = 1\r\nname.y = 3\r\n' >"$work/k/GDB/t$i/config.txt"; done
done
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
# A console shows the characters meant, whatever its code page: a folder
# name in UTF-8 and a value's 8-bit byte (é) come out as é, never as the
# console's reading of their bytes.
mkdir -p "$work/w/GDB/Atl$(printf '\xc3\xa9')tico"
script -qfc "cd '$work/w' && '$wine' '$windows_tool' check 'GDB/Atl$(printf '\xc3\xa9')tico'" "$work/console" >/dev/null 2>&1 || true
shown="$(sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\x1b\][^\x07]*\x07//g' "$work/console" | tr -d '\r')"
windows_only "non-ASCII names on a console" "$(grep -q "GDB/Atl$(printf '\xc3\xa9')tico/config.txt:" <<<"$shown" && ! grep -q $'\xe2\x94\x9c' <<<"$shown" && echo 1)"
# Paths piped from dir /b /s in cmd come in an 8-bit code page (é as one
# byte), not UTF-8: taken in that code page.
printf '@echo off\r\ndir /b /s /ad GDB\\Atl*tico | "%s" check -\r\n' "$(winepath_of "$windows_tool")" >"$work/w/piped.bat"
(cd "$work/w" && "$wine" cmd /c piped.bat >"$work/w.out" 2>"$work/w.err") || true
windows_only "paths piped from dir /b /s" "$(grep -q 'check: 1 kit, 1 file' "$work/w.err" && echo 1)"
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

