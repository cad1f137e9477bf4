#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a built dialer with the demo database on the simulated line:
#   scripts/run-dialer.sh BUILD_DIR [dialer arguments...]
# (without arguments: the demo log-in). With a display it runs there. Without
# one (no DISPLAY, no WAYLAND_DISPLAY) it says so and runs the dialer on a
# private virtual display (Xvfb, with a window manager) and, when there is
# none, a session bus of its own; it prints how to ring the dialer and where
# a screenshot of it was written ($QD_SCREENSHOT, else BUILD_DIR/
# run-screenshot.png), and runs until interrupted (Ctrl+C), then stops
# everything it started.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: $0 BUILD_DIR [dialer arguments...]}
shift
dialer="$build/app/quillmont-dialer"
[ -x scripts/demo-setup.sh ] && scripts/demo-setup.sh "$build"
[ $# -eq 0 ] && set -- /Login /Ldemo/demo/demo

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$dialer" "$@"
fi

echo "There is no display (DISPLAY is not set): starting the dialer on a virtual display (Xvfb)."
for tool in Xvfb xdotool import dbus-daemon; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is missing: scripts/install-deps.sh installs it" >&2
    exit 1
  fi
done
shot=${QD_SCREENSHOT:-$build/run-screenshot.png}
work=$(mktemp -d "${TMPDIR:-/tmp}/qd-run.XXXXXX")
pids=()
stop() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap stop EXIT
trap 'echo "stopping"; exit 0' INT TERM

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
# A window manager frames the window, so the screenshot shows its caption.
if command -v openbox >/dev/null 2>&1; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  dbus-daemon --session --nofork --print-address=4 4>"$work/bus" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.05; done
  if [ ! -s "$work/bus" ]; then
    echo "the session bus did not start" >&2
    exit 1
  fi
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
  export DBUS_SESSION_BUS_ADDRESS
fi

QT_QPA_PLATFORM=xcb "$dialer" "$@" &
dialer_pid=$!
pids+=($dialer_pid)
if ! timeout 20 xdotool search --sync --name "^Quillmont Dialer" >/dev/null 2>&1; then
  echo "the dialer's window did not appear" >&2
  exit 1
fi
sleep 1   # let the window manager frame the window and the window paint
mkdir -p "$(dirname "$shot")"
import -window root "$shot"

cat <<INFO
The dialer runs on display $DISPLAY with the session bus $DBUS_SESSION_BUS_ADDRESS.
Ring it from another shell (on that bus: the plain command without the
address rings only a dialer on your own session bus):
    DBUS_SESSION_BUS_ADDRESS='$DBUS_SESSION_BUS_ADDRESS' busctl --user call org.quillmont.Dialer.LineSimulator /org/quillmont/Dialer/LineSimulator org.quillmont.Dialer.LineSimulator Ring ss 6125550123 "Ann Smith"
A screenshot of it: $shot
INFO

# With x11vnc the virtual display can be seen and used: served on this
# machine only (localhost), with a password made for this run.
if command -v x11vnc >/dev/null 2>&1; then
  vncpass=$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 8)
  (umask 077 && printf '%s\n' "$vncpass" >"$work/vncpass")
  x11vnc -display "$DISPLAY" -localhost -autoport 5900 -forever -shared -nopw -quiet \
    -passwdfile "rm:$work/vncpass" >"$work/vnc.out" 2>"$work/vnc.log" &
  pids+=($!)
  vncport=
  for _ in $(seq 100); do
    vncport=$(sed -n 's/^PORT=\([0-9]*\)$/\1/p' "$work/vnc.out" 2>/dev/null)
    [ -n "$vncport" ] && break
    sleep 0.05
  done
  if [ -n "$vncport" ]; then
    cat <<VNC
See and use it with a VNC viewer on this machine (localhost only):
    vncviewer localhost::$vncport      (password: $vncpass)
From another machine, through ssh: ssh -L $vncport:localhost:$vncport THIS-MACHINE, then the same.
VNC
  else
    echo "x11vnc did not start; the screenshot above shows the window."
  fi
fi
echo "Press Ctrl+C to stop it."
status=0
wait "$dialer_pid" || status=$?
exit "$status"
