# The editor on Windows under Xvfb, against the same window on Linux.
# Sourced after lib.sh (and qt-tests.sh, which sets the fonts Wine uses).
# The editor on Wine's own windows platform under Xvfb: the same kit
# selected through the tree as on Linux, the same rows, values and places.
display=":$((150 + RANDOM % 100))"
Xvfb "$display" -screen 0 760x800x24 -nolisten tcp >/dev/null 2>&1 &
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

