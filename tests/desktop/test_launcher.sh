#!/usr/bin/env bash
# test_launcher.sh LAUNCHER: the launcher's rules, checked with a stand-in program beside a
# copy of it that reports where and with what it was started; no display needed.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bin="$scratch/a bin" # a space in every path keeps the quoting honest
mkdir -p "$bin" "$scratch/home"
cp "$1" "$bin/vantor-launcher"
cat >"$bin/vantor" <<'STUB'
#!/bin/sh
pwd >"$REPORT"
for arg in "$@"; do printf '%s\n' "$arg"; done >>"$REPORT"
exit 7
STUB
chmod +x "$bin/vantor"
export HOME="$scratch/home" REPORT="$scratch/report"
cd "$scratch" # where a relative data directory would wrongly land
starter() { printf '\r\n\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n'; }

# launch [env settings...] -- [ARGS...]: runs the launcher under `env` with those settings
# and ARGS; its status is left in $status.
launch() {
    local settings=()
    while [[ $1 != -- ]]; do
        settings+=("$1")
        shift
    done
    shift
    rm -f "$REPORT"
    status=0
    env "${settings[@]}" "$launcher" "$@" 2>"$scratch/launcher.log" || status=$?
}
launcher=$bin/vantor-launcher

# started_in PROFILE [ARGS...]: the program ran in PROFILE with ARGS, and its status came back.
started_in() {
    local profile=$1
    shift
    ((status == 7)) || fail "the launcher ended with $status, not the program's status 7"
    cmp -s <(printf '%s\n' "$profile" "$@") "$REPORT" ||
        fail "the program did not run in $profile with the arguments $*"
}

# First use, under the loosest umask: the folders made are private, the starter profile is
# exactly the eight lines and private, and nothing else is left behind.
data="$scratch/data home"
umask 000
launch XDG_DATA_HOME="$data" -- -x "two words"
umask 022
started_in "$data/vantor" -x "two words"
[[ $(stat -c %a "$data") == 700 && $(stat -c %a "$data/vantor") == 700 ]] ||
    fail "the folders made are not the user's alone"
[[ $(stat -c %a "$data/vantor/Users.txt") == 600 ]] || fail "the starter profile is not 0600"
cmp -s <(starter) "$data/vantor/Users.txt" || fail "the starter profile is not the eight lines"
[[ $(ls -A "$data/vantor") == Users.txt ]] || fail "the launcher left files behind"

# A profile already there is never touched.
printf 'ann\r\nsecret\r\n12\r\n3\r\n0\r\n1\r\n2\r\n7\r\n' >"$data/vantor/Users.txt"
chmod 0640 "$data/vantor/Users.txt"
cp -p "$data/vantor/Users.txt" "$scratch/kept"
launch XDG_DATA_HOME="$data" --
started_in "$data/vantor"
cmp -s "$scratch/kept" "$data/vantor/Users.txt" || fail "an existing profile was overwritten"
[[ $(stat -c %a "$data/vantor/Users.txt") == 640 ]] || fail "an existing profile's mode changed"

# An unset, empty or relative XDG_DATA_HOME means ~/.local/share.
for setting in "-u XDG_DATA_HOME" "XDG_DATA_HOME=" "XDG_DATA_HOME=relative"; do
    rm -rf "$HOME/.local"
    read -ra words <<<"$setting"
    launch "${words[@]}" --
    started_in "$HOME/.local/share/vantor"
    cmp -s <(starter) "$HOME/.local/share/vantor/Users.txt" || fail "no starter profile ($setting)"
done
[[ ! -e relative ]] || fail "a relative XDG_DATA_HOME was used"

# Started through a link elsewhere, it still runs the program beside the real file.
mkdir "$scratch/links"
ln -s "$bin/vantor-launcher" "$scratch/links/vantor-launcher"
launcher=$scratch/links/vantor-launcher
launch XDG_DATA_HOME="$data" --
started_in "$data/vantor"
launcher=$bin/vantor-launcher

# A profile folder that cannot be made stops the launcher before the program starts.
touch "$scratch/a file"
launch XDG_DATA_HOME="$scratch/a file" --
((status != 0 && status != 7)) || fail "the launcher went on without a profile folder"
[[ ! -e $REPORT ]] || fail "the program started without a profile folder"
echo "launcher checked"
