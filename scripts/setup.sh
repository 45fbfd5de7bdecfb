#!/usr/bin/env bash
# setup.sh LIST...: installs the Debian packages of the named lists (run: packages-run.txt,
# test: packages-test.txt) that are not installed yet. With all of them present it does
# nothing and needs no privileges; otherwise it says what it installs and why, and uses
# sudo only when not already root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

wanted=()
for list in "$@"; do
    mapfile -t -O ${#wanted[@]} wanted < <(grep -v -E '^\s*(#|$)' "$here/packages-$list.txt")
done
missing=()
for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Vantor needs these Debian packages, which are not installed yet:"
printf '  %s\n' "${missing[@]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "Installing them needs root, and sudo is not available. As root, run:" >&2
        echo "  apt-get install ${missing[*]}" >&2
        echo "then run this command again." >&2
        exit 1
    fi
    echo "Installing them with sudo (apt-get needs root):"
    sudo=(sudo)
fi
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "${missing[@]}"
