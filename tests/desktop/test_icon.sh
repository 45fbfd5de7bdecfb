#!/usr/bin/env bash
# test_icon.sh RESOURCES_DIR: the icon files kept in the repository are what their
# generator makes now, so an edit to the generator cannot go out without its pictures.
set -euo pipefail
source "$(dirname "$0")/common.sh"
python3 "$1/icon.py" "$scratch/icons"
for made in "$scratch"/icons/*; do
    cmp -s "$made" "$1/${made##*/}" || fail "${made##*/} differs from what icon.py makes"
done
echo "icon files checked"
