#!/usr/bin/env bash
# test_unreachableDisplay.sh LAUNCHER: with a display named that cannot be reached, the
# program started by its launcher ends with status 69 and one sentence saying that it
# could not connect to a graphical session, instead of Qt's abort and its advice to
# reinstall; its profile is left as it was.
set -euo pipefail
source "$(dirname "$0")/common.sh"

display=:64999 # a display nobody serves here
[[ ! -e /tmp/.X11-unix/X${display#:} ]] || { echo "skipped: display $display is served here"; exit 77; }
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=$display XDG_DATA_HOME="$scratch/data" \
    timeout -k 5 60 "$1" >"$scratch/out.log" 2>"$scratch/program.log" || status=$?
((${status-0} == 69)) || fail "the launcher ended with ${status-0}, not 69"
grep -q -x -F "Vantor cannot start: it could not connect to the display of a graphical session." \
    "$scratch/program.log" || fail "the failed connection is not explained"
! grep -q -i -e abort -e reinstall "$scratch/program.log" || fail "Qt's abort reached the user"
cmp -s <(starter) "$scratch/data/vantor/Users.txt" || fail "the profile changed"
echo "unreachable display checked"
