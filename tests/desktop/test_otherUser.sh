#!/usr/bin/env bash
# test_otherUser.sh LAUNCHER: the launcher beside a second, real account of the machine
# that prepares the user's profile folder or shares a place with the user: whatever that
# account could change is refused before the program starts, and nothing is written into
# its files. Run as that account, under the tightest umask, the launcher still makes a
# private starter profile. Checked with a stand-in program (launcherStub.sh).
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$tests/launcherStub.sh"
make_other_user

chmod 0711 "$scratch" # the other account may pass through to the places below
shared=$scratch/shared # as /tmp is: the system's, sticky, anyone's to write into
mkdir -m 1777 "$shared"
mine=$HOME/.bashrc
echo 'echo the user only' >"$mine"
cp -p "$mine" "$scratch/mine.kept"

# by_other SCRIPT ARGS...: the other account runs the shell SCRIPT with ARGS.
by_other() { as_other sh -euc "$@"; }

# refused WHAT EXPECTED: the launcher refused the profile as unsafe, saying EXPECTED, and
# did not start the program.
refused() {
    ((status == 77)) || fail "$1: the launcher ended with $status, not 77"
    [[ ! -e $REPORT ]] || fail "$1: the program was started"
    grep -q -F -- "$2" "$scratch/launcher.log" ||
        fail "$1: not explained as \"$2\": $(<"$scratch/launcher.log")"
    cmp -s "$scratch/mine.kept" "$mine" || fail "$1: the user's own file changed"
}

# The other account made the profile folder first, its Users.txt a link to the user's file.
by_other 'mkdir -p "$1/vantor" && ln -s "$2" "$1/vantor/Users.txt"' - "$shared/first" "$mine"
launch XDG_DATA_HOME="$shared/first" --
refused "a folder another account made" "since its folder $shared/first/vantor belongs to $other."

# A folder anyone may write into, holding the other account's profile open to anyone.
by_other 'mkdir -p "$1/vantor" && chmod 1777 "$1/vantor" && printf "bait\r\n\r\n" >"$1/vantor/Users.txt" &&
    chmod 0666 "$1/vantor/Users.txt"' - "$shared/open"
cp -p "$shared/open/vantor/Users.txt" "$scratch/theirs.kept"
launch XDG_DATA_HOME="$shared/open" --
refused "the other account's open folder" "since its folder $shared/open/vantor belongs to $other."
cmp -s "$scratch/theirs.kept" "$shared/open/vantor/Users.txt" || fail "the other account's file changed"

# The other account owns a folder above the profile folder, so it could swap that one.
by_other 'mkdir -p "$1"' - "$shared/above"
launch XDG_DATA_HOME="$shared/above" --
refused "a folder above that another account owns" \
    "since the folder $shared/above above it belongs to $other."

# The user's own folders, opened to others by mistake; a profile the other account owns;
# a link to the user's own file in a folder the other account owns.
own=$scratch/own
mkdir "$own"
mkdir -m 0700 "$own/vantor"
chmod 0757 "$own/vantor"
launch XDG_DATA_HOME="$own" --
refused "a profile folder others may write" "since its folder $own/vantor may be changed by other users (mode 757)."
chmod 0700 "$own/vantor"
chmod 0777 "$own"
launch XDG_DATA_HOME="$own" --
refused "a folder above others may write" "since the folder $own above it may be changed by other users (mode 777)."
chmod 0755 "$own"
starter >"$own/vantor/Users.txt"
chown "$other" "$own/vantor/Users.txt"
launch XDG_DATA_HOME="$own" --
refused "a profile the other account owns" "since it belongs to $other."
rm "$own/vantor/Users.txt"
by_other 'mkdir -p "$1"' - "$shared/theirs"
starter >"$shared/theirs/Users.txt"
ln -s "$shared/theirs/Users.txt" "$own/vantor/Users.txt"
launch XDG_DATA_HOME="$own" --
refused "a link into the other account's folder" \
    "since it leads to $shared/theirs/Users.txt, and the folder $shared/theirs belongs to $other."
rm "$own/vantor/Users.txt"
# A link through the other account's link in a sticky place, which it may point elsewhere
# at any time; the user's own links, relative ones too, lead on safely.
starter >"$own/real"
by_other 'ln -s "$2" "$1"' - "$shared/hop" "$own/real"
ln -s "$shared/hop" "$own/vantor/Users.txt"
launch XDG_DATA_HOME="$own" --
refused "a link through the other account's link" "since it leads through the link $shared/hop, which belongs to $other."
rm "$own/vantor/Users.txt"
ln -s ../real "$own/vantor/step"
ln -s step "$own/vantor/Users.txt"
launch XDG_DATA_HOME="$own" --
started_in "$own/vantor"
rm "$own/vantor/Users.txt" "$own/vantor/step"

# A private profile folder in a sticky place anyone may write into, as /tmp, is the
# user's alone: the program starts there.
launch XDG_DATA_HOME="$shared/mine" --
started_in "$shared/mine/vantor"
[[ $(stat -c '%U %a' "$shared/mine/vantor") == "$(id -un) 700" ]] || fail "the profile folder is not private"

# Run as the other account under umask 777, the launcher makes its private profile folder
# and starter profile all the same.
home=$scratch/other-home
mkdir -m 0700 "$home"
chown "$other" "$home"
run_under=(setpriv --reuid="$other_uid" --regid=nogroup --clear-groups --)
umask 777
launch -u XDG_DATA_HOME HOME="$home" REPORT="$home/report" --
umask 022
run_under=()
((status == 7)) || fail "under umask 777 the launcher ended with $status: $(<"$scratch/launcher.log")"
[[ $(stat -c '%U %a' "$home/.local/share/vantor/Users.txt") == "$other 600" ]] ||
    fail "under umask 777 the starter profile is not the other account's alone"
cmp -s <(starter) "$home/.local/share/vantor/Users.txt" || fail "under umask 777 the starter profile is wrong"
echo "launcher checked beside another account"
