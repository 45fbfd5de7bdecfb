#!/usr/bin/env bash
# under_x11.sh COMMAND...: runs a widget test on a private X server, with Qt's X11 platform,
# and gives its exit status.
set -euo pipefail
source "$(dirname "$0")/../desktop/common.sh"
start_xvfb
QT_QPA_PLATFORM=xcb "$@"
