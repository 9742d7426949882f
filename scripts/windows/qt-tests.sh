# The Qt Test programs of the Windows build, run under Wine offscreen.
# Sourced after lib.sh.
# Wine passes no variable beginning with QT_ on: WINEQT_X arrives as QT_X.
# Offscreen, Qt draws with the fonts of QT_QPA_FONTDIR only.
fonts="$work/fonts"
mkdir -p "$fonts"
cp /usr/share/fonts/truetype/liberation/LiberationSans-*.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$fonts/"
export WINEQT_QPA_FONTDIR="$("$wine" winepath -w "$fonts" 2>/dev/null)" WINEQT_FORCE_STDERR_LOGGING=1
for t in test_reader test_writer test_edit test_history test_runs test_cli test_transaction test_window test_editing test_group test_help test_session test_feedback test_find test_background test_dialogs test_undo test_palette test_colours; do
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

