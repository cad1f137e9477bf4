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
work=$(mktemp -d)
pids=()
finish() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
export QD_DATA_DIR="$work/data" QD_PWHASH=min
"$admin" create demo >/dev/null && "$admin" demo-data demo >/dev/null &&
  printf 'demo\n' | "$admin" add-account demo demo >/dev/null || { echo "FAIL: no demo database"; exit 1; }

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "skipped: Xvfb did not start"; exit $skip; }
export DISPLAY=":$(head -n1 "$work/display")"
openbox >/dev/null 2>&1 &
pids+=($!)
"$launcher" --launch-immediately >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
/usr/bin/python3 "$here/accessibility_check.py" "$dialer"
