# Sourced by the launcher's tests after common.sh, with the launcher as $1: a copy of it
# beside a stand-in program that reports where and with what it was started, hands the
# launcher the error code $STUB_CODE if set, and ends with $STUB_STATUS (7 unless set) or
# by the signal $STUB_SIGNAL; no display needed.

bin="$scratch/a bin" # a space in every path keeps the quoting honest
mkdir -p "$bin" "$scratch/home"
cp "$1" "$bin/vantor-launcher"
cat >"$bin/vantor" <<'STUB'
#!/bin/sh
pwd >"$REPORT"
for arg in "$@"; do printf '%s\n' "$arg"; done >>"$REPORT"
[ -z "$STUB_CODE" ] || echo "$STUB_CODE" >"/dev/fd/$VANTOR_REPORT_FD"
[ -z "$STUB_SLEEP" ] || exec sleep 60
[ -z "$STUB_SIGNAL" ] || kill -s "$STUB_SIGNAL" $$
exit "${STUB_STATUS:-7}"
STUB
chmod +x "$bin/vantor"
export HOME="$scratch/home" REPORT="$scratch/report"
# The stand-in needs no display; cases that are about the display set their own.
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
cd "$scratch" # where a relative data directory would wrongly land

# launch [env settings...] -- [ARGS...]: runs the launcher under `env` with those settings
# and ARGS; its status is left in $status, its output in out.log and launcher.log.
launch() {
    local settings=()
    while [[ $1 != -- ]]; do
        settings+=("$1")
        shift
    done
    shift
    rm -f "$REPORT"
    status=0
    # A launcher that hangs is cut off, and fails the case that waits for its answer.
    timeout -k 5 60 env "${settings[@]}" "${run_under[@]}" "$launcher" "$@" \
        >"$scratch/out.log" 2>"$scratch/launcher.log" || status=$?
}
launcher=$bin/vantor-launcher run_under=()

# started_in PROFILE [ARGS...]: the program ran in PROFILE with ARGS, and its status came back.
started_in() {
    local profile=$1
    shift
    ((status == 7)) || fail "the launcher ended with $status, not the program's status 7"
    cmp -s <(printf '%s\n' "$profile" "$@") "$REPORT" ||
        fail "the program did not run in $profile with the arguments $*"
}

