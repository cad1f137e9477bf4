#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes docs/call-log.png: the Call Log window of the demo user with the demo
# data (scripts/screenshot.sh's display, window manager and demo database).
# The Call Log is opened from the dialer's Setup menu with the keyboard
# (Alt+U, V), as a user would, and taken with its frame.
#   scripts/screenshot-call-log.sh [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/call-log.png}
open='dialer=$(xdotool search --name "^Quillmont Dialer" | head -n1); \
xdotool windowactivate --sync "$dialer" >/dev/null 2>&1 || true; \
xdotool key --window "$dialer" alt+u; sleep 0.3; xdotool key v'
exec env QD_SCREENSHOT_SETUP="$open" QD_SCREENSHOT_WINDOW="^Call Log$" scripts/screenshot.sh "$out"
