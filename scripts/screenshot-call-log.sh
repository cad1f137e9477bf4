#!/usr/bin/env bash
# Makes docs/call-log.png: the Call Log window of the demo user with the demo
# data, on a private Xvfb display with a window manager. The dialer logs in
# as the demo user; the Call Log is opened from its Setup menu with the
# keyboard (Alt+U, V), as a user would, and the window is taken with its
# frame by ImageMagick's import.
#   scripts/screenshot-call-log.sh [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/call-log.png}
scripts/install-deps.sh
scripts/build.sh release >/dev/null
scripts/demo-setup.sh build/release >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -br -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

QT_QPA_PLATFORM=xcb build/release/app/quillmont-dialer /Login /Ldemo/demo/demo >/dev/null 2>&1 &
pids+=($!)
if ! dialer=$(timeout 10 xdotool search --sync --name "^Quillmont Dialer" | head -n1); then
  echo "the dialer's window did not appear" >&2
  exit 1
fi
sleep 1
xdotool windowactivate --sync "$dialer" >/dev/null 2>&1 || true
xdotool key --window "$dialer" alt+u
sleep 0.3
xdotool key v
if ! log=$(timeout 10 xdotool search --sync --name "^Call Log$" | head -n1); then
  echo "the Call Log did not appear" >&2
  exit 1
fi
sleep 1   # let the window manager frame and the window paint

mkdir -p "$(dirname "$out")"
import -frame -window "$log" "$work/log.png"
convert "$work/log.png" -bordercolor black -border 6 "$out"
echo "wrote $out"
