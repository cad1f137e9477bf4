#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The dialer as a screen reader finds it: on a private X display with a
# window manager and an accessibility bus, logged in to a demo database,
# read back over AT-SPI by accessibility_check.py.
#   accessibility_test.sh DIALER ADMIN_TOOL   (inside a session bus)
set -u
dialer=$1
admin=$2
here=$(cd "$(dirname "$0")" && pwd)
skip=77
[ -n "${CI:-}" ] && skip=1
launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb xdotool openbox "$launcher"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit $skip
  fi
done
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
  echo "skipped: python3-pyatspi is not installed (scripts/install-deps.sh installs it)"
  exit $skip
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  echo "skipped: no session bus (run under dbus-run-session)"
  exit $skip
fi
. "$(dirname "$0")/../support/x11_session.sh"
qd_demo_session "$admin" 1024x768x24 $skip
"$launcher" --launch-immediately >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
/usr/bin/python3 "$here/accessibility_check.py" "$dialer"
