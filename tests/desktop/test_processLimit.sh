#!/usr/bin/env bash
# test_processLimit.sh LAUNCHER: under a limit on processes (ulimit -u) too tight for the
# threads Qt starts, the program, started by its launcher as a second, real account (root
# is not held to the limit) on an X server, ends with status 71 and says why, instead of
# showing a window that stays black; its profile is left as it was. With room, it shows
# its window.
set -euo pipefail
source "$(dirname "$0")/common.sh"
make_other_user
start_xvfb

chmod 0711 "$scratch"
# Copies the other account can reach wherever the build tree lies.
mkdir "$scratch/bin"
cp "$1" "$(dirname "$(readlink -f "$1")")/vantor" "$scratch/bin/"
launcher=$scratch/bin/${1##*/}
home=$scratch/home
mkdir -m 0700 "$home" "$home/runtime"
chown "$other" "$home" "$home/runtime"
# No session bus to find, and none started on demand that would outlive the test.
as_user=(setpriv --reuid="$other_uid" --regid=nogroup --clear-groups -- env -i PATH="$PATH" HOME="$home"
    DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$home/runtime" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent)

# The launcher needs up to three processes at a time, and then counts two with the
# program: with three allowed, Qt's first thread is over the limit; with more, a later one.
for limit in 3 4 5; do
    "${as_user[@]}" prlimit --nproc="$limit" -- "$launcher" >"$scratch/out.log" 2>"$scratch/program.log" &
    started+=($!)
    wait_for 30 "the program ends under a limit of $limit processes" ended "${started[-1]}"
    status=0
    wait "${started[-1]}" || status=$?
    ((status == 71)) || fail "under a limit of $limit processes the launcher ended with $status, not 71"
    grep -q -F "Vantor cannot start: the system would not let it start a thread it needs, most likely because your limit on processes (ulimit -u) is reached." \
        "$scratch/program.log" || fail "under a limit of $limit processes the end is not explained"
    cmp -s <(starter) "$home/.local/share/vantor/Users.txt" || fail "the profile changed"
done

"${as_user[@]}" prlimit --nproc=1000 -- "$launcher" >"$scratch/out.log" 2>"$scratch/program.log" &
started+=($!)
wait_for 60 "the main window appears with room for its threads" main_window "${started[-1]}"
kill -TERM "${started[-1]}"
wait "${started[-1]}" || true
echo "process limit checked"
