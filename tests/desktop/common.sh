# Helpers the desktop tests share, sourced by each: a scratch folder and the processes a
# test starts, both cleaned up at exit; failing with the logs; waiting for a condition up
# to a deadline; and a private X server.

scratch=$(mktemp -d)
started=()

finish() {
    local pid
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf -- "$scratch"
}
trap finish EXIT

fail() {
    echo "FAIL: $*" >&2
    local log
    for log in "$scratch"/*.log; do
        [[ -s $log ]] && { echo "--- ${log##*/}"; cat -- "$log"; } >&2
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

# Starts Xvfb on a display number it picks itself, so tests running at once never collide,
# and points DISPLAY at it.
start_xvfb() {
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 \
        3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
    started+=($!)
    wait_for 30 "Xvfb names its display" test -s "$scratch/display"
    export DISPLAY=:$(<"$scratch/display")
}
