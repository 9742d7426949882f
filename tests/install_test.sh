#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed programs
# from there; validates the desktop entry and the AppStream metadata; builds
# the Debian package, extracts it into a temporary root and runs the programs
# from that root the same way.  install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
id=example.lw.ArdelleLoomwright

# Runs the programs of one installation rooted at $1 (bin/, share/ below it).
check_installation() {
  local root="$1" what="$2"
  [ "$("$root/bin/loomwright-kits" --version)" = "loomwright-kits 0.4" ] || fail "$what: loomwright-kits --version"
  [ "$("$root/bin/ardelle-loomwright" --version)" = "ardelle-loomwright 0.4" ] || fail "$what: ardelle-loomwright --version"
  local paths
  paths="$(HOME="$work/home" "$root/bin/ardelle-loomwright" --paths)" || fail "$what: no data folder found"
  grep -qx "data: $(cd "$root/share/ardelle-loomwright" && pwd)/" <<<"$paths" || fail "$what: data folder: $paths"
  # set finds the installed template.
  mkdir -p "$work/gdb/k"
  printf 'collar = 1\r\n' > "$work/gdb/k/config.txt"
  "$root/bin/loomwright-kits" set collar=5 -- "$work/gdb/k" || fail "$what: set"
  grep -q $'\r\ncollar = 5\r\n' "$work/gdb/k/config.txt" || fail "$what: set wrote no collar"
  # The editor starts and keeps running (killed after 3 s), with its skin and
  # template: no message about missing data, no style sheet complaint.
  local status=0
  HOME="$work/home" QT_QPA_PLATFORM=offscreen timeout 3 "$root/bin/ardelle-loomwright" 2>"$work/editor.err" || status=$?
  [ "$status" = 124 ] || { cat "$work/editor.err" >&2; fail "$what: the editor ended with $status"; }
  if grep -qi "stylesheet\|not found" "$work/editor.err"; then cat "$work/editor.err" >&2; fail "$what: editor complained"; fi
}

# 1. cmake --install into a prefix.
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/ardelle-loomwright bin/loomwright-kits share/ardelle-loomwright/config.txt share/ardelle-loomwright/Skin.skn \
         "share/ardelle-loomwright/No Kit.dle" share/ardelle-loomwright/Login.dle share/applications/$id.desktop \
         share/icons/hicolor/48x48/apps/$id.png share/icons/hicolor/128x128/apps/$id.png \
         share/icons/hicolor/256x256/apps/$id.png share/metainfo/$id.metainfo.xml \
         share/man/man1/ardelle-loomwright.1.gz share/man/man1/loomwright-kits.1.gz \
         share/bash-completion/completions/loomwright-kits share/doc/ardelle-loomwright/copyright; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
check_installation "$prefix" "install"
# An installed program keeps setting.ini per user, whoever runs it: root,
# who may write bin/, included.
paths="$(HOME="$work/root-home" XDG_CONFIG_HOME= "$prefix/bin/ardelle-loomwright" --paths)" || fail "--paths"
grep -qx "settings: $work/root-home/.config/Ardelle Loomwright/setting.ini" <<<"$paths" || fail "installed setting.ini beside the program: $paths"
# A user who may not write the program's folder keeps setting.ini in the
# per-user configuration folder.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  chmod 755 "$work"
  paths="$(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work/nobody" XDG_CONFIG_HOME= \
           "$prefix/bin/ardelle-loomwright" --paths)" || fail "--paths as another user"
  grep -qx "settings: $work/nobody/.config/Ardelle Loomwright/setting.ini" <<<"$paths" || fail "per-user setting.ini: $paths"
elif [ ! -w "$prefix/bin" ]; then
  HOME="$work/me" "$prefix/bin/ardelle-loomwright" --paths | grep -q "settings: $work/me/" || fail "per-user setting.ini"
fi
desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
# The desktop entry and the metadata name the same categories.
desktop_categories="$(sed -n 's/^Categories=//p' "$prefix/share/applications/$id.desktop" | tr ';' '\n' | sed '/^$/d' | sort | tr '\n' ' ')"
metainfo_categories="$(sed -n 's:.*<category>\(.*\)</category>.*:\1:p' "$prefix/share/metainfo/$id.metainfo.xml" | sort | tr '\n' ' ')"
[ "$desktop_categories" = "$metainfo_categories" ] || fail "categories differ: desktop entry '$desktop_categories', metadata '$metainfo_categories'"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml" >"$work/as.log" 2>&1 ||
  { cat "$work/as.log" >&2; fail "appstreamcli validate"; }
grep -q 'release version="0.4"' "$prefix/share/metainfo/$id.metainfo.xml" || fail "metainfo version"
# The release's date is the one NEWS gives it.
release_date="$(sed -n 's/.*<release version="0.4" date="\([0-9-]*\)".*/\1/p' "$prefix/share/metainfo/$id.metainfo.xml")"
grep -q "^0.4 ($release_date)\$" "$src/NEWS" || fail "the metainfo's release date $release_date is not NEWS's"
# The completion offers commands and key names.
bash -c "source '$prefix/share/bash-completion/completions/loomwright-kits'
  COMP_WORDS=(loomwright-kits set coll); COMP_CWORD=2; _loomwright_kits; [ \"\${COMPREPLY[*]}\" = collar= ]" ||
  fail "bash completion of key names"
# Words -> the exact completions: a folder name with a space, the values each
# option takes, nothing for values that are numbers, help's commands.
mkdir -p "$work/complete/GDB/uni/Riverside FC"
complete_is() {  # WANT WORD...: the completions of the last word, one per line
  local want="$1"; shift
  local got
  got="$(cd "$work/complete" && bash -c "source '$prefix/share/bash-completion/completions/loomwright-kits'
    COMP_WORDS=(\"\$@\"); COMP_CWORD=\$((\$# - 1)); _loomwright_kits; printf '%s\n' \"\${COMPREPLY[@]}\"" _ "$@")"
  [ "$got" = "$want" ] || fail "completion of '$*': got '$got', want '$want'"
}
complete_is "GDB/uni/Riverside FC" loomwright-kits check "GDB/uni/Riv"
complete_is "$(printf 'text\njson')" loomwright-kits keys --format ""
complete_is "--format=json" loomwright-kits export --format=j
# As bash hands them over: split at '='.
complete_is "json" loomwright-kits export --format = j
complete_is "$(printf 'csv\njson')" loomwright-kits export --format =
# Where a command takes config.txt files, they are offered beside folders.
mkdir -p "$work/complete/GDB/uni/k"
: > "$work/complete/GDB/uni/k/config.txt"
: > "$work/complete/GDB/uni/k/cat.png"
complete_is "GDB/uni/k/config.txt" loomwright-kits check "GDB/uni/k/c"
complete_is "" loomwright-kits show "GDB/uni/k/c"
complete_is "" loomwright-kits undo --to ""
complete_is "" loomwright-kits set --wait ""
complete_is "" loomwright-kits undo --run ""
complete_is "--null" loomwright-kits check -0 "--n"
complete_is "$(printf 'show\nset')" loomwright-kits help s
complete_is "" loomwright-kits help set ""
# Every word after a leading -q; a key's values after KEY= (as bash splits
# the word, and whole); find's terms after its PATH.
complete_is "collar=" loomwright-kits -q set coll
complete_is "$(printf 'show\nset')" loomwright-kits --quiet s
complete_is "$(printf '0\n1')" loomwright-kits set name.enable = ""
complete_is "$(printf 'collar=7\ncollar=70\ncollar=71\ncollar=72\ncollar=73\ncollar=74\ncollar=75')" loomwright-kits set collar=7
complete_is "" loomwright-kits set shirt.color1 = ""
complete_is "GDB/uni/Riverside FC" loomwright-kits set collar = 7 -- "GDB/uni/Riv"
complete_is "collar=" loomwright-kits find GDB coll
complete_is "$(printf 'missing:')" loomwright-kits find GDB missi
complete_is "$(printf 'sleeve.right.short.x\nsleeve.right.short.y')" loomwright-kits find GDB missing : sleeve.right.s
complete_is "$(printf '0\n1')" loomwright-kits find -0 GDB name.enable = ""
complete_is "GDB/uni/Riverside FC" loomwright-kits find "GDB/uni/Riv"
# Run IDs, as history lists them.
mkdir -p "$work/complete/GDB/uni/r1" "$work/complete/GDB/uni/r2"
printf 'collar = 1\r\n' >"$work/complete/GDB/uni/r1/config.txt"
printf 'collar = 1\r\n' >"$work/complete/GDB/uni/r2/config.txt"
export XDG_DATA_HOME="$work/complete/data"
"$prefix/bin/loomwright-kits" set collar=2 -- "$work/complete/GDB/uni/r1" "$work/complete/GDB/uni/r2" 2>/dev/null || fail "set of a run"
run_id="$("$prefix/bin/loomwright-kits" history --all | sed -n 's/^run \([^ ]*\) .*/\1/p')"
[ -n "$run_id" ] || fail "no run listed"
complete_is "$run_id" "$prefix/bin/loomwright-kits" undo --run ""
complete_is "--run=$run_id" "$prefix/bin/loomwright-kits" undo --run=
unset XDG_DATA_HOME
# Every value offered for an option is one the tool accepts.
for f in csv json; do "$prefix/bin/loomwright-kits" export --format "$f" "$work/complete/GDB" >/dev/null || fail "export --format $f"; done
for f in text json; do "$prefix/bin/loomwright-kits" keys --format "$f" >/dev/null || fail "keys --format $f"; done

# A binary moved away from its data says so.
mkdir -p "$work/alone"
cp "$build/loomwright-kits" "$build/ardelle-loomwright" "$work/alone/"
if "$work/alone/ardelle-loomwright" --paths >/dev/null 2>"$work/alone.err"; then fail "moved editor found data"; fi
grep -q "data folder was not found" "$work/alone.err" || fail "moved editor: no message"
if "$work/alone/loomwright-kits" set collar=2 -- "$work/gdb/k" 2>"$work/alone.err"; then fail "moved tool wrote"; fi
grep -q "cannot read the template" "$work/alone.err" || fail "moved tool: no message"

# 2. The Debian package, extracted into a root of its own.
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null 2>&1) || fail "cpack"
deb="$(ls "$work"/deb/*.deb)"
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "package dependencies"
# The man pages, as man shows them: the sections of man-pages(7), in its
# order, and the menus' Chinese names (UTF-8 kept).
for page in ardelle-loomwright loomwright-kits; do
  shown="$(MANWIDTH=100 man -l "$work/root/usr/share/man/man1/$page.1.gz" 2>"$work/man.err")" || fail "man -l $page"
  [ ! -s "$work/man.err" ] || { cat "$work/man.err" >&2; fail "man -l $page warns"; }
  got="$(printf '%s\n' "$shown" | grep -E '^[A-Z][A-Z ]+$' | tr '\n' ',')"
  want="NAME,SYNOPSIS,DESCRIPTION,OPTIONS,EXIT STATUS,ENVIRONMENT,FILES,EXAMPLES,SEE ALSO,"
  [ "$page" = loomwright-kits ] && want="NAME,SYNOPSIS,DESCRIPTION,OPTIONS,COMMANDS,EXIT STATUS,ENVIRONMENT,FILES,EXAMPLES,SEE ALSO,"
  [ "$got" = "$want" ] || fail "$page(1) sections: $got"
done
MANWIDTH=100 man -l "$work/root/usr/share/man/man1/ardelle-loomwright.1.gz" 2>/dev/null | grep -q "文件 (File)" || fail "the menus' names in ardelle-loomwright(1)"
# The date as man-pages(7) writes it, the data folder named for any prefix,
# and no name cut by a hyphen.
for page in ardelle-loomwright loomwright-kits; do
  zcat "$work/root/usr/share/man/man1/$page.1.gz" | grep -Eq '^\.TH [A-Z-]+ 1 "[0-9]{4}-[0-9]{2}-[0-9]{2}"' || fail "$page(1): no ISO date"
  shown="$(MANWIDTH=80 man -l "$work/root/usr/share/man/man1/$page.1.gz" 2>/dev/null)"
  grep -q 'PREFIX/share/ardelle-loomwright' <<<"$shown" || fail "$page(1) names no data folder"
  ! grep -q 'XDG_[A-Z]*[‐-]$' <<<"$shown" || fail "$page(1) hyphenates a variable"
  # mandoc's strictest check finds nothing, and no line is wider than the
  # reader's 80 columns.
  zcat "$work/root/usr/share/man/man1/$page.1.gz" >"$work/$page.1"
  lint="$(mandoc -Tlint -W style "$work/$page.1" 2>&1)" || true
  [ -z "$lint" ] || { printf '%s\n' "$lint" >&2; fail "mandoc -Tlint $page(1)"; }
  width="$(LC_ALL=C.UTF-8 wc -L <<<"$shown")"  # display columns: a Chinese character takes two
  [ "$width" -le 80 ] || fail "$page(1) is $width columns wide"
done
# Each command's options are tagged paragraphs, as man-pages(7) lists them.
[ "$(grep -c '^\.TP' "$work/loomwright-kits.1")" -ge 40 ] || fail "loomwright-kits(1): options are no .TP entries"
! grep -q '^\.nf' "$work/loomwright-kits.1" || fail "loomwright-kits(1): COMMANDS is preformatted"
MANWIDTH=100 man -l "$work/root/usr/share/man/man1/loomwright-kits.1.gz" 2>/dev/null | grep -q "^   find" || fail "find in loomwright-kits(1)"
# A help line that starts with an apostrophe is text, not a roff request.
MANWIDTH=100 man -l "$work/root/usr/share/man/man1/loomwright-kits.1.gz" 2>/dev/null | tr -s ' \n' '  ' | grep -q "'loomwright-kits undo --run ID'" ||
  fail "a help line starting with an apostrophe is missing from loomwright-kits(1)"
dpkg-deb -f "$deb" Recommends | grep -q xdg-utils || fail "the package recommends xdg-utils (the about box's links)"
check_installation "$work/root/usr" "package"
echo "install and package: ok"
