#!/usr/bin/env bash
# test_cleanSystem.sh PACKAGE_DIR VERSION: makes a minimal Debian 12 with debootstrap, which
# fetches it from Debian's mirror, installs the Debian package made in PACKAGE_DIR there
# with apt, and starts the program from its menu entry's command under a private X server.
# So apt must find all that the program needs through the package's dependencies alone.
set -euo pipefail
source "$(dirname "$0")/common.sh"
packages=$1 version=$2

if ((EUID != 0)); then
    echo "skipped: debootstrap and chroot need root"
    exit 77
fi

root=$scratch/debian
# Without Debian's mirror there is no clean system to try the package on; that says
# nothing about the package, so the test is skipped rather than failed.
if ! debootstrap --variant=minbase bookworm "$root" >"$scratch/debootstrap.log" 2>&1; then
    echo "skipped: debootstrap could not make a Debian 12 system:"
    tail -n 5 "$scratch/debootstrap.log"
    exit 77
fi
cp "$packages/vantor_${version}"-*_"$(dpkg --print-architecture)".deb "$root/tmp/vantor.deb"

# A command array rather than a function, so that a command started in the background is
# itself the process whose id $! gives.
inside=(chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root)
if ! "${inside[@]}" apt-get update >"$scratch/apt.log" 2>&1; then
    echo "skipped: apt cannot reach Debian's mirror from the clean system"
    exit 77
fi
"${inside[@]}" DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    /tmp/vantor.deb >>"$scratch/apt.log" 2>&1 || fail "apt cannot install the package"

start_xvfb # its socket in the abstract namespace reaches into the chroot too
read -r command _ < <(sed -n 's/^Exec=//p' "$root"/usr/share/applications/*.desktop)
"${inside[@]}" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb "$command" >"$scratch/program.log" 2>&1 &
program=$!
started+=("$program")
check_first_start "$program" "$root/root/.local/share/vantor"
check_close "$program" "$root/root/.local/share/vantor"
echo "package installed and started on a clean system"
