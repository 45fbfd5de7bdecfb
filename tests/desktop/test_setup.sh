#!/usr/bin/env bash
# test_setup.sh SCRIPTS_DIR: scripts/setup.sh asks for privileges only when it has something
# to install, says what, and installs only what is missing; without sudo it says how to
# install by hand. Checked with stand-ins for id, sudo and apt-get, which report calls.
set -euo pipefail
source "$(dirname "$0")/common.sh"

copy=$scratch/scripts stubs=$scratch/stubs
mkdir -p "$copy" "$stubs"
cp "$1/setup.sh" "$copy/"
printf '# a comment\nbash\n\ncoreutils\n' >"$copy/packages-run.txt" # both installed
printf 'vantor-no-such-package\nbash\n' >"$copy/packages-test.txt"
for tool in dirname grep dpkg-query bash env; do
    ln -s "$(command -v "$tool")" "$stubs/$tool"
done
cat >"$stubs/id" <<'STUB'
#!/bin/bash
echo "$USER_ID"
STUB
cat >"$stubs/sudo" <<'STUB'
#!/bin/bash
echo "sudo $*" >>"$CALLS"
"$@"
STUB
cat >"$stubs/apt-get" <<'STUB'
#!/bin/bash
echo "apt-get $*" >>"$CALLS"
STUB
chmod +x "$stubs"/{id,sudo,apt-get}
export CALLS=$scratch/calls

# setup USER_ID LISTS...: runs the copy with only the stand-ins on PATH; leaves its status
# in $status and its output in setup.log.
setup() {
    local user=$1
    shift
    rm -f "$CALLS"
    status=0
    env PATH="$stubs" USER_ID="$user" "$stubs/bash" "$copy/setup.sh" "$@" >"$scratch/setup.log" 2>&1 ||
        status=$?
}
calls() { cat "$CALLS" 2>/dev/null || true; }

setup 1000 run
((status == 0)) || fail "with everything installed setup failed with $status"
[[ -z $(calls) && ! -s $scratch/setup.log ]] || fail "with everything installed it still acted: $(calls)"

setup 1000 run test
((status == 0)) || fail "setup with sudo failed with $status"
grep -q -x '  vantor-no-such-package' "$scratch/setup.log" || fail "it did not say what it installs"
grep -q 'sudo' "$scratch/setup.log" || fail "it did not say why it uses sudo"
[[ $(calls | grep '^sudo .*apt-get .*install') == *" vantor-no-such-package" ]] ||
    fail "it did not install exactly the missing package through sudo: $(calls)"

setup 0 run test
[[ $(calls | grep -c '^sudo') == 0 && $(calls) == *"install"*"vantor-no-such-package"* ]] ||
    fail "as root it did not install directly: $(calls)"

rm "$stubs/sudo"
setup 1000 run test
((status != 0)) || fail "without sudo it claimed success"
grep -q 'apt-get install vantor-no-such-package' "$scratch/setup.log" ||
    fail "without sudo it did not say what to run as root: $(<"$scratch/setup.log")"
[[ -z $(calls) ]] || fail "without sudo it still ran $(calls)"
echo "setup checked"
