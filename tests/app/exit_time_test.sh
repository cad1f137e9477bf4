#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The dialer ends as soon as its window is gone, however it is left: started
# on a private X display with a window manager, logged in to a demo
# database, it makes two real calls on the simulated line and opens each of
# its windows (Call Log, Dialer Config, SpeedDial, About), then is left by
# the Exit button, the Setup menu's Exit, the title bar's close (Alt+F4) or
# the main application's UWM_EXIT_DIALER (when there is a session bus). The
# process must be gone within 200 ms of its window.
#   exit_time_test.sh DIALER ADMIN_TOOL PEER_TOOL
set -u
dialer=$1
admin=$2
peer=${3:-}
skip=77
[ -n "${CI:-}" ] && skip=1
for tool in Xvfb xdotool openbox; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit $skip
  fi
done
limit_ms=200
. "$(dirname "$0")/../support/x11_session.sh"
qd_demo_session "$admin" 800x600x24 $skip
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

ways=(button menu title)
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -n "$peer" ]; then
  ways+=(message)
else
  echo "note: no session bus, UWM_EXIT_DIALER is not tried"
fi
failed=0
for way in "${ways[@]}"; do
  QT_QPA_PLATFORM=xcb "$dialer" /Login /Ldemo/demo/demo 2>"$work/trace" &
  pid=$!
  window=$(timeout 20 xdotool search --sync --name "^Quillmont Dialer - DEMO" | head -n1)
  [ -n "$window" ] || { echo "FAIL: the dialer's window did not appear"; exit 1; }
  sleep 0.5
  xdotool windowactivate --sync "$window"
  # Two calls: a number on the numeric keypad (Num Lock on), its Enter
  # dials, the simulated far end answers at once, then Hang Up (Alt+H).
  for _ in 1 2; do
    xdotool key Num_Lock key --delay 20 KP_5 KP_5 KP_5 KP_0 KP_1 KP_2 KP_3 key Num_Lock
    xdotool key KP_Enter sleep 0.4 key alt+h sleep 0.3
  done
  # Each window once: Call Log (Alt+L), Config and SpeedDial from the Setup
  # menu, About from Help; each closed with Esc.
  xdotool key alt+l sleep 0.6 key Escape sleep 0.3
  xdotool windowactivate --sync "$window" key alt+u sleep 0.3 key c sleep 0.6 key Escape sleep 0.3
  xdotool windowactivate --sync "$window" key alt+u sleep 0.3 key s sleep 0.6 key Escape sleep 0.3
  xdotool windowactivate --sync "$window" key F1 sleep 0.1 key alt+p sleep 0.3 key Escape sleep 0.3
  grep -q "MF: Call Logged." "$work/trace" || { echo "FAIL ($way): no call was made"; tail -n 20 "$work/trace"; exit 1; }
  xdotool windowactivate --sync "$window"
  case $way in
  button) xdotool key alt+x ;;
  menu) xdotool key alt+u sleep 0.3 key x ;;
  title) xdotool key alt+F4 ;;
  message) "$peer" send UWM_EXIT_DIALER >/dev/null ;;
  esac
  gone=
  for _ in $(seq 500); do
    if [ -z "$gone" ] && ! xdotool search --name "^Quillmont Dialer - DEMO" >/dev/null 2>&1; then
      gone=$(date +%s%N)
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.005
  done
  end=$(date +%s%N)
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL ($way): still running 2.5 s after it was asked to exit"
    kill "$pid"
    wait "$pid"
    exit 1
  fi
  wait "$pid"
  status=$?
  [ -n "$gone" ] || gone=$end
  ms=$(((end - gone) / 1000000))
  echo "$way: ended ${ms} ms after its window was gone, exit status $status"
  if [ "$status" -ne 0 ]; then
    echo "FAIL ($way): exit status $status"
    tail -n 20 "$work/trace"
    failed=1
  elif [ "$ms" -ge "$limit_ms" ]; then
    echo "FAIL ($way): the process lived on ${ms} ms after its window"
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo ok
