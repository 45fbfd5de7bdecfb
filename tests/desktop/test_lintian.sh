#!/usr/bin/env bash
# test_lintian.sh PACKAGE_DIR: Debian's checker, at its strictest, finds nothing in the
# package made there: no error or warning, and no info or pedantic tag either that the
# package's lintian overrides do not explain.
set -euo pipefail
source "$(dirname "$0")/common.sh"
debs=("$1"/vantor_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "not exactly one package in $1: ${debs[*]}"

# lintian refuses nothing for being run as root, but says so on its error output.
lintian -I --pedantic --color never "${debs[0]}" >"$scratch/lintian.log" 2>"$scratch/stderr.log" || true
if grep -q -E '^[EWIPX]: ' "$scratch/lintian.log"; then
    fail "lintian finds:$(printf '\n%s' "$(grep -E '^[EWIPX]: ' "$scratch/lintian.log")")"
fi
grep -q -v -E '^(N: |$)|running with root privileges' "$scratch/stderr.log" &&
    fail "lintian could not check the package"
echo "lintian finds nothing in ${debs[0]##*/}"
