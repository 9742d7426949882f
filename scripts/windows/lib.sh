# The shared part of the Windows checks, sourced by scripts/test-windows.sh
# before each job: the builds, the run's folder and Wine prefix, both
# programs copied in, and the helpers the jobs use (compare, windows_only,
# runw, finish_within). Each job adds to $failures.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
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

failures=0
qt_failures=0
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

# Windows only: what a Windows user meets and Linux has no counterpart for.
windows_only() {
  local name="$1" ok="$2"
  if [ "$ok" = 1 ]; then echo "right: $name"; else echo "WRONG: $name"; failures=$((failures + 1)); fi
}
runw() { (cd "$work/w" && "$wine" "$windows_tool" "$@" >"$work/w.out" 2>"$work/w.err"); }
winepath_of() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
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
