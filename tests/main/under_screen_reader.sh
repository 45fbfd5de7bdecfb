#!/usr/bin/env bash
# under_screen_reader.sh COMMAND...: runs a widget test on a private X server with Qt's X11
# platform and its accessibility bridge switched on, over a private session bus and
# accessibility bus, as when a screen reader runs; gives the test's exit status.
set -euo pipefail
source "$(dirname "$0")/../desktop/common.sh"
start_xvfb
eval "$(dbus-launch --sh-syntax)"
started+=("$DBUS_SESSION_BUS_PID")
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$scratch/a11y-bus.log" 2>&1 &
started+=($!)
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"
