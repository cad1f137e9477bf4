#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes docs/screenshot.png: the dialer's window on a private Xvfb
# display with a window manager (so the caption is the real one), taken
# with ImageMagick's import and trimmed to the window.
#   scripts/screenshot.sh [output.png] [dialer arguments...]
# scripts/screenshot-incoming.sh and scripts/screenshot-call-log.sh use it
# for the pictures of an incoming call and of the Call Log.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
[ $# -gt 0 ] && shift
# Without arguments: the demo log-in, so the caption shows the demo user.
[ $# -eq 0 ] && set -- /Login /Ldemo/demo/demo
scripts/install-deps.sh
scripts/build.sh release >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A demo database of its own, so the picture shows the demo data as it is
# made today (speed dials included), whatever the user's own copy holds.
export QD_DATA_DIR="$work/data"
mkdir -p "$QD_DATA_DIR"
scripts/demo-setup.sh build/release >/dev/null

Xvfb -displayfd 3 -screen 0 1024x768x24 -br -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

QT_QPA_PLATFORM=xcb build/release/app/quillmont-dialer "$@" >/dev/null 2>&1 &
pids+=($!)
if ! timeout 10 xdotool search --sync --name "^Quillmont Dialer" >/dev/null; then
  echo "the dialer's window did not appear" >&2
  exit 1
fi
sleep 1   # let the window manager frame and the window paint
# QD_SCREENSHOT_SETUP: a command that sets the scene first (rings the line, say).
if [ -n "${QD_SCREENSHOT_SETUP:-}" ]; then
  bash -c "$QD_SCREENSHOT_SETUP" >/dev/null
  sleep 1
fi

mkdir -p "$(dirname "$out")"
# QD_SCREENSHOT_WINDOW: the title of another window to take, with its frame,
# instead of the whole screen trimmed to the dialer.
if [ -n "${QD_SCREENSHOT_WINDOW:-}" ]; then
  if ! window=$(timeout 10 xdotool search --sync --name "$QD_SCREENSHOT_WINDOW" | head -n1); then
    echo "no window \"$QD_SCREENSHOT_WINDOW\" appeared" >&2
    exit 1
  fi
  sleep 1   # let the window manager frame and the window paint
  import -frame -window "$window" "$work/window.png"
  convert "$work/window.png" -bordercolor black -border 6 "$out"
else
  import -window root "$work/root.png"
  convert "$work/root.png" -trim +repage -bordercolor black -border 6 "$out"
fi
echo "wrote $out"
