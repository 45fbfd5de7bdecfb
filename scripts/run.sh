#!/usr/bin/env bash
# Sets up the machine, builds the program and starts it through its launcher, as the
# desktop entry does: in the profile folder $XDG_DATA_HOME/vantor (by default
# ~/.local/share/vantor), with a starter profile there on first use.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh" "$top/build"
exec "$top/build/app/vantor-launcher"
