#!/usr/bin/env bash
# test_launcher.sh LAUNCHER VERSION: the launcher's rules, checked with a stand-in program
# beside a copy of it that reports where and with what it was started, and ends with
# $STUB_STATUS (7 unless set); no display needed.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bin="$scratch/a bin" # a space in every path keeps the quoting honest
mkdir -p "$bin" "$scratch/home"
cp "$1" "$bin/vantor-launcher"
version=$2
cat >"$bin/vantor" <<'STUB'
#!/bin/sh
pwd >"$REPORT"
for arg in "$@"; do printf '%s\n' "$arg"; done >>"$REPORT"
[ -z "$STUB_SLEEP" ] || exec sleep 60
exit "${STUB_STATUS:-7}"
STUB
chmod +x "$bin/vantor"
export HOME="$scratch/home" REPORT="$scratch/report"
cd "$scratch" # where a relative data directory would wrongly land
starter() { printf '\r\n\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n'; }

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
    env "${settings[@]}" "$launcher" "$@" >"$scratch/out.log" 2>"$scratch/launcher.log" ||
        status=$?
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
grep -q -x -F "Vantor $version, profile: $data/vantor/Users.txt" "$scratch/out.log" ||
    fail "the launcher did not say where the profile is"
[[ ! -s $scratch/launcher.log ]] || fail "a normal start explained a failure"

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
# --help and --version answer without starting the program.
for option in --help --version; do
    launch XDG_DATA_HOME="$data" -- "$option"
    ((status == 0)) || fail "$option ended with $status"
    [[ ! -e $REPORT ]] || fail "$option started the program"
done
launch -- --version
[[ $(<"$scratch/out.log") == "vantor $version" ]] || fail "--version printed $(<"$scratch/out.log")"
launch -- --help
grep -q '^Usage: vantor-launcher' "$scratch/out.log" && grep -q 'Users.txt' "$scratch/out.log" ||
    fail "--help printed no usage naming the profile"

# A failed start (the program's status 1) is explained: which file, what is wrong with it,
# and how to set it right; the file itself is left as it was and the status comes back.
profile=$data/vantor/Users.txt
explained() {
    local what=$1 contents=$2 expected=$3
    printf "$contents" >"$profile"
    cp -p "$profile" "$scratch/kept"
    launch XDG_DATA_HOME="$data" STUB_STATUS=1 --
    ((status == 1)) || fail "$what: the launcher ended with $status, not the program's 1"
    grep -q -F "its profile $profile $expected" "$scratch/launcher.log" ||
        fail "$what: not explained as \"$expected\": $(<"$scratch/launcher.log")"
    grep -q -F "mv '$profile' '$profile.damaged'" "$scratch/launcher.log" ||
        fail "$what: no way back to a starter profile is given"
    cmp -s "$scratch/kept" "$profile" || fail "$what: the launcher changed the profile"
}
explained "a word for a figure" 'ann\r\npw\r\n1\r\n2\r\nabc\r\n4\r\n5\r\n6\r\n' 'holds, at line 5, "abc"'
explained "a figure after a blank line" '\r\n\r\n1\r\n\r\n2\r\n3\r\nzz\r\n' 'holds, at line 7, "zz"'
explained "beyond 32 bits" '\r\n\r\n2147483648\r\n' 'holds, at line 3, "2147483648"'
explained "hexadecimal beyond 32 bits" '\r\n\r\n-2147483648\r\n$7fffffff\r\n0x00000001\r\n$100000000\r\n' \
    'holds, at line 6, "$100000000"'
explained "a token cut at 32 bytes" "\r\n\r\n1$(printf '%040d' 0)9\r\n" \
    "holds, at line 3, \"1$(printf '%031d' 0)\""
explained "a sign alone" '\r\n\r\n-\r\n' 'holds, at line 3, "-"'
explained "every figure reads" 'a\r\nb\r\n12 abc\r\n+3\r\nx1F\r\n0\r\n0\r\n0\r\nnot read\r\n' 'could not be read'
explained "data ended by Ctrl-Z" 'a\r\nb\r\n1\032\r\nxyz\r\n' 'could not be read'
rm "$profile"
mkdir "$profile"
launch XDG_DATA_HOME="$data" STUB_STATUS=1 --
grep -q -F "its profile $profile is a folder" "$scratch/launcher.log" || fail "a folder is not explained"
rmdir "$profile"
# Other endings are the program's own business.
launch XDG_DATA_HOME="$data" STUB_STATUS=2 --
[[ ! -s $scratch/launcher.log ]] || fail "status 2 was explained as a failed start"

# A signal that ends the launcher ends the program too.
env XDG_DATA_HOME="$data" STUB_SLEEP=1 "$launcher" >/dev/null 2>&1 &
started+=($!)
wait_for 10 "the program starts" test -s "$REPORT"
wait_for 10 "the program runs as the launcher's child" pgrep -P "${started[-1]}" -x sleep >/dev/null
program=$(pgrep -P "${started[-1]}" -x sleep)
kill -TERM "${started[-1]}"
wait_for 10 "the program ends with its launcher" ended "$program"
echo "launcher checked"
