#!/usr/bin/env bash
# check_installed.sh PREFIX VERSION: checks an installed Vantor as a desktop and a person
# meet it. The desktop entry and the metainfo validate and agree with what is installed;
# the manual page is there; `vantor --version` says the version; the launcher, started
# from the entry under a fresh data directory, says where the profile is and shows the
# main window in a new profile folder holding the starter profile, and the program ends
# when it is closed; started over a damaged profile, it leads to the file and the fix.
set -euo pipefail
source "$(dirname "$0")/common.sh"
prefix=$1 version=$2

entries=("$prefix"/share/applications/*.desktop)
((${#entries[@]} == 1)) || fail "not exactly one desktop entry: ${entries[*]}"
entry=${entries[0]}
metainfo=$prefix/share/metainfo/$(basename "$entry" .desktop).metainfo.xml
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
appstreamcli validate-tree --no-net --strict "$prefix" || fail "appstreamcli rejects the tree"

field() { sed -n "s/^$1=//p" "$entry"; }

release=$(grep -o -m1 '<release version="[^"]*"' "$metainfo")
[[ $release == "<release version=\"$version\"" ]] ||
    fail "the metainfo's newest release is not the program's version $version: $release"

icon=$(field Icon)
for size in 16 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png
    # The signature and the header's width and height.
    expected=89504e470d0a1a0a0000000d49484452$(printf '%08x%08x' "$size" "$size")
    [[ $(od -An -tx1 -N24 "$png" | tr -d ' \n') == "$expected" ]] ||
        fail "$png is not a $size x $size PNG"
done
[[ -s $prefix/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "no scalable icon $icon"

read -r command _ <<<"$(field Exec)"
launcher=$prefix/bin/$command
[[ -x $launcher ]] || fail "the entry's Exec=$command is not an installed program"
[[ $("$prefix/bin/vantor" --version) == "vantor $version" ]] || fail "vantor --version is wrong"
# The program keeps its own name, from which its application title comes.
[[ -x $prefix/libexec/vantor/vantor ]] || fail "no program in $prefix/libexec/vantor"
for page in vantor vantor-launcher; do
    man -l "$prefix/share/man/man1/$page.1.gz" 2>&1 | grep -q 'Users\.txt' ||
        fail "the manual page $page.1.gz does not render or does not name the profile"
done
grep -q '^License: MIT' "$prefix/share/doc/vantor/copyright" || fail "no MIT copyright file"

start_xvfb
export HOME=$scratch/home XDG_DATA_HOME=$scratch/data XDG_RUNTIME_DIR=$scratch/runtime
export QT_QPA_PLATFORM=xcb
mkdir -m 0700 "$HOME" "$XDG_RUNTIME_DIR"
"$launcher" >"$scratch/program.log" 2>&1 &
program=$!
started+=("$program")
check_first_start "$program" "$XDG_DATA_HOME/vantor"
grep -q -F "profile: $XDG_DATA_HOME/vantor/Users.txt" "$scratch/program.log" ||
    fail "the launcher did not say where the profile is"

# Docks group the window under the entry by its class, and show the icon it carries.
class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')
[[ $class == "$(field StartupWMClass)" ]] || fail "the window's class $class is not the entry's"
[[ $(xprop -id "$window" -notype 32c _NET_WM_ICON) == "_NET_WM_ICON = "[1-9]* ]] ||
    fail "the window carries no icon"

check_close "$program" "$XDG_DATA_HOME/vantor"

# A damaged profile: the program's error box, then the launcher's own dialog names the
# file and what is wrong with it by the error the program met, and the way back; the file
# stays as it was. A figure that is not a number, and a (sparse) profile far too large to
# hold.
profile=$XDG_DATA_HOME/vantor/Users.txt
shown() { box=$(xdotool search --all --onlyvisible --name "^$1\$" | head -n1) && [[ -n $box ]]; }
# check_failed_start EXPECTED: the launcher over the damaged profile explains it as EXPECTED.
check_failed_start() {
    # The file's inode, size and times: a file of many GiB is not copied to compare it.
    local kept
    kept=$(stat -c '%i %s %Y %Z' "$profile")
    "$launcher" >"$scratch/failed.log" 2>&1 &
    program=$!
    started+=("$program")
    wait_for 60 "the start-up error box appears" shown 'Application Error'
    python3 "$tests/close_window.py" "$box"
    if command -v zenity >/dev/null || command -v kdialog >/dev/null || command -v xmessage >/dev/null; then
        wait_for 30 "the launcher's dialog appears" shown Vantor
        python3 "$tests/close_window.py" "$box"
    fi
    wait_for 30 "the launcher ends" ended "$program"
    status=0
    wait "$program" || status=$?
    ((status == 1)) || fail "a failed start ended with $status, not 1"
    grep -q -F "its profile $profile $1" "$scratch/failed.log" ||
        fail "the failed start was not explained as \"$1\""
    [[ $(stat -c '%i %s %Y %Z' "$profile") == "$kept" ]] || fail "the damaged profile was changed"
}
printf 'ann\r\n\r\n1\r\n2\r\nthree\r\n0\r\n0\r\n0\r\n' >"$profile"
check_failed_start 'holds, at line 5, "three"'
truncate -s 1T "$profile"
check_failed_start 'is too large (1048576 MiB) to hold in the memory Vantor may use'
echo "installed program in $prefix checked"
