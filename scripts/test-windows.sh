#!/usr/bin/env bash
# Runs the Windows build of loomwright-kits under Wine on the sample GDB and
# on a table of test folders, and compares what it prints (and, for set, the
# files it writes) with the Linux build's, byte for byte. Any difference
# fails the run. Cross-builds first (scripts/build-windows.sh).
set -euo pipefail
# Each job is a script of its own in scripts/windows, sourced in turn into
# this one shell: they share the run's folder, the Wine prefix and the
# counts of what failed.
jobs="$(cd "$(dirname "$0")" && pwd)/windows"
# shellcheck source=windows/lib.sh
source "$jobs/lib.sh"
for job in tool qt-tests editor release; do
  # shellcheck disable=SC1090
  source "$jobs/$job.sh"
done

if [ "$failures" -gt 0 ] || [ "$qt_failures" -gt 0 ]; then
  echo "windows: $failures of the comparisons differ, $qt_failures test programs failed under Wine" >&2
  exit 1
fi
echo "windows: the Windows build under Wine prints and writes what the Linux build does, and passes its tests"
