#!/usr/bin/env bash
# test_launcher.sh LAUNCHER VERSION: the launcher's rules, checked with a stand-in program
# (launcherStub.sh); no display needed.
set -euo pipefail
source "$(dirname "$0")/common.sh"

source "$tests/launcherStub.sh"
version=$2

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
((status == 73)) || fail "without a profile folder the launcher ended with $status, not 73"
[[ ! -e $REPORT ]] || fail "the program started without a profile folder"
grep -q -F "its profile folder $scratch/a file/vantor could not be made" "$scratch/launcher.log" ||
    fail "a profile folder that cannot be made is not explained"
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

# A failed start (the program's status 1) is explained by the code the program reports:
# which file, what is wrong with it, and how to set it right; the file itself is left as it
# was and the status comes back. The folder's name holds a quote and a blank, and the
# printed recovery command still works when pasted.
data="$scratch/o'brien data"
profile=$data/vantor/Users.txt
# explained WHAT CODE CONTENTS EXPECTED [FIX]: a profile holding CONTENTS (printf's format)
# that the program refused with CODE ("" for a program that reports none) is explained as
# EXPECTED, with FIX as the way to set it right, by default the way back to a starter
# profile.
explained() {
    local what=$1 code=$2 contents=$3 expected=$4 fix=${5-}
    mkdir -p "$data/vantor"
    printf "$contents" >"$profile"
    cp -p "$profile" "$scratch/kept"
    launch XDG_DATA_HOME="$data" STUB_STATUS=1 STUB_CODE="$code" --
    ((status == 1)) || fail "$what: the launcher ended with $status, not the program's 1"
    grep -q -F "its profile $profile $expected" "$scratch/launcher.log" ||
        fail "$what: not explained as \"$expected\": $(<"$scratch/launcher.log")"
    cmp -s "$scratch/kept" "$profile" || fail "$what: the launcher changed the profile"
    LC_ALL=C grep -q '[^ -~]' "$scratch/launcher.log" &&
        fail "$what: the explanation holds bytes that are not printable: $(od -c "$scratch/launcher.log")"
    if [[ -n $fix ]]; then
        grep -q -F "$fix" "$scratch/launcher.log" || fail "$what: \"$fix\" is not given"
        return 0
    fi
    local command
    command=$(sed -n 's/^  \(mv -- .*\)$/\1/p' "$scratch/launcher.log")
    [[ -n $command ]] || fail "$what: no way back to a starter profile is given"
    (eval "$command") || fail "$what: the printed command failed: $command"
    [[ ! -e $profile ]] && cmp -s "$scratch/kept" "$profile.damaged" ||
        fail "$what: the printed command did not move the profile aside: $command"
    rm "$profile.damaged"
}
# Which single tokens are bad figures, and the line and text named for them, are held to
# the reader's own cases (test_figureCases.py); the cases here are about several figures
# and how the explanation reads.
# A bad figure on each of the six figure lines is named by its own line.
figures=(1 2 3 4 5 6)
for line in 3 4 5 6 7 8; do
    bad=("${figures[@]}")
    bad[line - 3]=abc
    explained "a word on line $line" 106 "ann\r\npw\r\n$(printf '%s\\r\\n' "${bad[@]}")" \
        "holds, at line $line, \"abc\""
done
explained "a figure after a blank line" 106 '\r\n\r\n1\r\n\r\n2\r\n3\r\nzz\r\n' 'holds, at line 7, "zz"'
explained "blank lines before the sixth figure" 106 '\r\n\r\n1\r\n2\r\n3\r\n4\r\n5\r\n\r\n\r\n\t \r\nq\r\n' \
    'holds, at line 11, "q"'
explained "below 32 bits" 106 '\r\n\r\n-2147483648\r\n-2147483649\r\n' 'holds, at line 4, "-2147483649"'
explained "hexadecimal beyond 32 bits" 106 '\r\n\r\n-2147483648\r\n$7fffffff\r\n0x00000001\r\n$100000000\r\n' \
    'holds, at line 6, "$100000000"'
explained "a prefix alone" 106 '\r\n\r\n0\r\n0x\r\n' 'holds, at line 4, "0x"'
explained "a long name before the bad figure" 106 "$(head -c 100000 /dev/zero | tr '\0' n)\r\npw\r\n+\r\n" \
    'holds, at line 3, "+"'
# Bytes of the file that are not printable reach the terminal only as \xNN: C1 controls
# (an 8-bit CSI clearing the screen, an OSC setting the title), DEL and UTF-8's C1.
explained "control bytes in a figure" 106 '\r\n\r\n7\x9b2J\x9d0;pwned\x7f\xc2\x9b\r\n' \
    'holds, at line 3, "7\x9b2J\x9d0;pwned\x7f\xc2\x9b"'
explained "every figure reads" 106 'a\r\nb\r\n12 abc\r\n+3\r\nx1F\r\n0\r\n0\r\n0\r\nnot read\r\n' 'could not be read'
explained "no code from the program" "" 'a\r\nb\r\n1\032\r\nxyz\r\n' 'could not be read'
explained "data ended by Ctrl-Z" 106 'a\r\nb\r\n1\032\r\nxyz\r\n' 'could not be read'
# Each other code the program reports has its own cause.
explained "a profile too large to hold" 8 '\r\n\r\n0\r\n' 'is too large (0 MiB) to hold in the memory Vantor may use'
explained "too many open files" 4 '\r\n\r\n0\r\n' 'could not be opened: too many files are open' \
    'raise your limit on open files (ulimit -n)'
explained "a read fault" 30 '\r\n\r\n0\r\n' 'could not be read: the disk reported an error'
explained "access denied" 5 '\r\n\r\n0\r\n' 'could not be opened: access was denied'
explained "another I/O error" 1117 '\r\n\r\n0\r\n' 'could not be read (I/O error 1117)'
explained "garbage for a code" "8x" 'a\r\nb\r\n0\r\n' 'could not be read'

# A profile of hundreds of MiB is explained at the cost of reading it once, in bounded
# memory: this one is sparse, a 300 MiB name, and the launcher may take far less.
large() {
    local code=$1 expected=$2
    truncate -s 300M "$profile"
    printf '\r\npw\r\n1\r\n%%\r\n' >>"$profile"
    run_under=(prlimit --as=$((160 << 20)) --)
    launch XDG_DATA_HOME="$data" STUB_STATUS=1 STUB_CODE="$code" --
    run_under=()
    ((status == 1)) || fail "a large profile (code $code): the launcher ended with $status"
    grep -q -F "its profile $profile $expected" "$scratch/launcher.log" ||
        fail "a large profile (code $code) is not explained as \"$expected\": $(<"$scratch/launcher.log")"
}
large 106 'holds, at line 4, "%"'
large 8 'is too large (300 MiB) to hold'
rm "$profile"

# Other endings are the program's own business, but for a signal it did not ask for.
launch XDG_DATA_HOME="$data" STUB_STATUS=2 --
[[ ! -s $scratch/launcher.log ]] || fail "status 2 was explained as a failed start"
# ended SIGNAL STATUS EXPECTED: the program ended by SIGNAL, the launcher with STATUS,
# saying EXPECTED (nothing when empty) and nothing of the shell's own.
ended_by() {
    launch XDG_DATA_HOME="$data" STUB_SIGNAL="$1" --
    ((status == $2)) || fail "the program ended by SIG$1, the launcher with $status, not $2"
    if [[ -z $3 ]]; then
        [[ ! -s $scratch/launcher.log ]] || fail "SIG$1 was explained: $(<"$scratch/launcher.log")"
    else
        [[ $(<"$scratch/launcher.log") == "$3"* ]] ||
            fail "SIG$1 is not explained as \"$3\": $(<"$scratch/launcher.log")"
    fi
}
ended_by KILL 137 "Vantor was killed (SIGKILL), most likely because the system or your session ran out of memory."
ended_by SEGV 139 "Vantor ended by the signal SIGSEGV."
ended_by TERM 143 ""

# What is not the user's own regular file is refused before the program starts, and never
# read: a folder, a named pipe (which would block a reader), a link to an endless device.
# refused WHAT STATUS EXPECTED: the launcher refused the profile as EXPECTED with STATUS.
refused() {
    ((status == $2)) || fail "$1: the launcher ended with $status, not $2"
    [[ ! -e $REPORT ]] || fail "$1: the program was started"
    grep -q -F -- "$3" "$scratch/launcher.log" ||
        fail "$1: not explained as \"$3\": $(<"$scratch/launcher.log")"
}
rm "$profile"
mkdir "$profile"
launch XDG_DATA_HOME="$data" --
refused "a folder for a profile" 77 "its profile $profile is not safe to use, since it is not a regular file but a directory."
rmdir "$profile"
mkfifo "$profile"
launch XDG_DATA_HOME="$data" STUB_STATUS=1 STUB_CODE=5 --
refused "a named pipe for a profile" 77 "it is not a regular file but a fifo."
rm "$profile"
ln -s /dev/zero "$profile"
launch XDG_DATA_HOME="$data" STUB_STATUS=1 STUB_CODE=5 --
refused "a link to /dev/zero" 77 "it is not a regular file but a character special file."
rm "$profile"
# A link to nowhere is explained, and the way to a starter profile given.
ln -s "$scratch/gone/Users.txt" "$profile"
launch XDG_DATA_HOME="$data" --
refused "a dangling link" 73 "its profile $profile is a link to $scratch/gone/Users.txt, which does not exist."
grep -q -F -x "  rm -- $(printf %q "$profile")" "$scratch/launcher.log" || fail "no way out of a dangling link"
rm "$profile"

# Without a usable home the profile folder cannot be found: one sentence, and its status.
for setting in "-u HOME" "HOME=" "HOME=relative/home"; do
    read -ra words <<<"$setting"
    launch -u XDG_DATA_HOME "${words[@]}" --
    refused "$setting" 78 "so it cannot find your profile folder; set HOME (or XDG_DATA_HOME) to an absolute path."
    [[ $(wc -l <"$scratch/launcher.log") == 1 ]] || fail "$setting: more than one line: $(<"$scratch/launcher.log")"
done
[[ ! -e $scratch/.local && ! -e relative ]] || fail "a profile folder was made without a home"
# An absolute XDG_DATA_HOME needs no home.
launch -u HOME XDG_DATA_HOME="$data" --
started_in "$data/vantor"

# Without a display, as over ssh, one sentence says a graphical session is needed, and no
# profile folder is made; told to use another platform, the toolkit needs none.
launch -u QT_QPA_PLATFORM XDG_DATA_HOME="$scratch/no display" --
refused "no display" 69 "Vantor needs a graphical session: start it from your desktop, or over ssh with X forwarding (ssh -X)."
[[ $(wc -l <"$scratch/launcher.log") == 1 ]] || fail "no display: more than one line: $(<"$scratch/launcher.log")"
[[ ! -e $scratch/no\ display ]] || fail "a profile folder was made without a display"
launch QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$scratch/no display" -- -x
refused "no display for xcb" 69 "Vantor needs a graphical session"
launch -u QT_QPA_PLATFORM XDG_DATA_HOME="$scratch/no display" -- -platform wayland
refused "no display for Wayland" 69 "Vantor needs a graphical session"
[[ ! -e $scratch/no\ display ]] || fail "a profile folder was made without a display"
launch -u QT_QPA_PLATFORM XDG_DATA_HOME="$data" -- -platform offscreen
started_in "$data/vantor" -platform offscreen
launch QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$data" -- --platform vnc
started_in "$data/vantor" --platform vnc
for display in DISPLAY=:99 WAYLAND_DISPLAY=wayland-9; do
    launch -u QT_QPA_PLATFORM "$display" XDG_DATA_HOME="$data" --
    started_in "$data/vantor"
done
# A signal that ends the launcher ends the program too.
env XDG_DATA_HOME="$data" STUB_SLEEP=1 "$launcher" >/dev/null 2>&1 &
started+=($!)
wait_for 10 "the program starts" test -s "$REPORT"
wait_for 10 "the program runs as the launcher's child" pgrep -P "${started[-1]}" -x sleep >/dev/null
program=$(pgrep -P "${started[-1]}" -x sleep)
kill -TERM "${started[-1]}"
wait_for 10 "the program ends with its launcher" ended "$program"
echo "launcher checked"
