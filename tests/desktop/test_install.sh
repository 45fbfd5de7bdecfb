#!/usr/bin/env bash
# test_install.sh BUILD_DIR VERSION: installs the build into a fresh prefix and checks it.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cmake --install "$1" --prefix "$scratch/prefix" >"$scratch/install.log" || fail "cmake --install"
bash "$(dirname "$0")/check_installed.sh" "$scratch/prefix" "$2"
