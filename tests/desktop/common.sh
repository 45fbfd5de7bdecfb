# Helpers the desktop tests share, sourced by each: a scratch folder and the processes a
# test starts, both cleaned up at exit; failing with the logs; waiting for a condition up
# to a deadline; a private X server; and the checks of a program's first start.

tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=$(mktemp -d)
started=()
other=

finish() {
    local pid
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    [[ -z $other ]] || remove_other_user
    # Never into a file system mounted below, such as one a debootstrap cut short left.
    rm -rf --one-file-system -- "$scratch"
}
trap finish EXIT

# make_other_user: makes a second account of the machine, named in $other (uid in
# $other_uid), for this test alone; it goes at exit with the processes it ran. Without root
# the test is skipped (status 77).
make_other_user() {
    if ((EUID != 0)); then
        echo "skipped: making a second account takes root"
        exit 77
    fi
    other=vantor-test-$$-$RANDOM # unique while tests run at once
    useradd --no-create-home --no-user-group --gid nogroup --shell /usr/sbin/nologin -- "$other"
    other_uid=$(id -u -- "$other")
}

# as_other COMMAND...: runs COMMAND as the second account, with no groups of root's.
as_other() { setpriv --reuid="$other_uid" --regid=nogroup --clear-groups -- "$@"; }

remove_other_user() {
    local pid round
    for round in 1 2 3 4 5 6 7 8 9 10; do
        pid=$(pgrep -U "$other_uid") || break
        # shellcheck disable=SC2086 # one word for each of the account's processes
        kill -KILL $pid 2>/dev/null || true
        sleep 0.2
    done
    userdel -- "$other" || echo "the second account $other is left: remove it with userdel" >&2
}

fail() {
    echo "FAIL: $*" >&2
    local log
    for log in "$scratch"/*.log; do
        [[ -s $log ]] && { echo "--- ${log##*/}"; tail -n 40 -- "$log"; } >&2
    done
    exit 1
}

# wait_for SECONDS WHAT COMMAND...: runs COMMAND until it succeeds; fails the test, saying
# WHAT did not happen, once SECONDS have passed.
wait_for() {
    local seconds=$1 what=$2 deadline=$((SECONDS + $1))
    shift 2
    until "$@"; do
        ((SECONDS < deadline)) || fail "$what: not within ${seconds}s"
        sleep 0.1
    done
}

# running PID: the process exists and has not ended (a child that has ended but is not yet
# reaped still answers kill -0).
running() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    [[ ${stat##*) } != Z* ]]
}
ended() { ! running "$1"; }

# Starts Xvfb on a display number it picks itself, so tests running at once never collide,
# and points DISPLAY at it.
start_xvfb() {
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 \
        3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
    started+=($!)
    wait_for 30 "Xvfb names its display" test -s "$scratch/display"
    export DISPLAY=:$(<"$scratch/display")
}

starter() { printf '\r\n\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n'; }

# main_window PID: true once the launcher PID, or the program it started, shows the main
# window, whose id is left in $window; fails the test if the launcher has ended.
main_window() {
    running "$1" || fail "the program ended before showing its window"
    local title='This is a Test Project for Simple User Modelling' pid
    for pid in "$1" $(pgrep -P "$1"); do
        window=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$title\$" | head -n1)
        [[ -n $window ]] && return 0
    done
    return 1
}

# check_first_start PID PROFILE: the launcher started as PID, for the first time, has
# become the program showing its main window (id in $window), running in the new profile
# folder PROFILE that holds the starter profile, both private.
check_first_start() {
    wait_for 60 "the main window appears" main_window "$1"
    [[ $(readlink "/proc/$1/cwd") == "$2" ]] ||
        fail "the program runs in $(readlink "/proc/$1/cwd"), not in $2"
    [[ $(stat -c %a "$2") == 700 ]] || fail "the profile folder is not the user's alone"
    [[ $(stat -c %a "$2/Users.txt") == 600 ]] || fail "the starter profile is not private"
    cmp <(starter) "$2/Users.txt" || fail "the starter profile is not as expected"
}

# check_close PID PROFILE: asked to close, as by a window manager's close button, the
# main window goes and the program ends with status 0, having saved nothing.
check_close() {
    python3 "$tests/close_window.py" "$window"
    wait_for 30 "the program ends once its window is closed" ended "$1"
    local status=0
    wait "$1" || status=$?
    ((status == 0)) || fail "the program ended with status $status"
    cmp <(starter) "$2/Users.txt" || fail "the profile changed without a save"
}
