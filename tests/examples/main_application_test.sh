#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The example main application against the dialer, on a session bus of
# their own: every operation of docs/window-bus.md, in order.
#   main_application_test.sh EXAMPLE DIALER ADMIN_TOOL
set -u
example=$1
dialer=$2
admin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QD_DATA_DIR="$work/data" QD_PWHASH=min QD_CONFIG_FILE= QD_LINE_CONFIG=/nonexistent/quillmont/lines.conf
export QT_QPA_PLATFORM=offscreen
. "$(dirname "$0")/../support/demo_database.sh"
qd_demo_database "$admin" secret
dbus-run-session -- "$example" "$dialer" /Login /Ldemo/demo/secret 2>"$work/trace"
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; tail -n 30 "$work/trace"; exit 1; }
